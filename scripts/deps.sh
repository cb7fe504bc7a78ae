# Installs what the build needs when the machine lacks it (Debian packages).
# Sourced by the build and test scripts; a script may name more packages of its
# own in cvsetup_extra before sourcing.
cvsetup_need=()
for pkg in cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libncurses-dev tmux mtools dosfstools \
  ${cvsetup_extra[@]+"${cvsetup_extra[@]}"}; do
  dpkg -s "$pkg" >/dev/null 2>&1 || cvsetup_need+=("$pkg")
done
if [ ${#cvsetup_need[@]} -gt 0 ]; then
  echo "installing: ${cvsetup_need[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${cvsetup_need[@]}"
fi
unset cvsetup_need cvsetup_extra
