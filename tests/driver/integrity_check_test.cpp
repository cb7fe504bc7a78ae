// The integrity self-check: the CRC-32, the trailer the build appends to
// cvsetup, and the check of an image read through the machine.
#include "driver/integrity_check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/dos_machine_fixture.h"
#include "../support/flow_machine.h"
#include "../support/inf_fixture.h"

namespace {

const std::string kBuiltProgram = std::string(CVSETUP_BINARY_DIR) + "/cvsetup";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ProgramImageIntact inside a machine whose program image is the host file.
std::string CheckImage(const std::string& testName, const std::string& image) {
    std::string dir = inf_test::ScratchDir(testName);
    machine::Config config = inf_test::DriveC(dir);
    config.programImage = image;
    auto outcome = inf_test::RunIn(config, [] { return std::to_string(ProgramImageIntact()); });
    EXPECT_EQ(outcome.exitCode, 0) << testName;
    return outcome.result;
}

std::string WithTrailer(const std::string& body) {
    uint8_t trailer[kImageTrailerSize];
    MakeImageTrailer(Crc32(0, body.data(), body.size()), trailer);
    return body + std::string(reinterpret_cast<const char*>(trailer), kImageTrailerSize);
}

TEST(IntegrityCheck, Crc32OfTheCheckString) {
    const std::string text = "123456789";
    EXPECT_EQ(Crc32(0, text.data(), text.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
    // Fed in pieces, the CRC is the same as in one go.
    uint32_t crc = Crc32(0, text.data(), 4);
    EXPECT_EQ(Crc32(crc, text.data() + 4, 5), 0xCBF43926u);
}

TEST(IntegrityCheck, TheBuiltProgramPasses) {
    ASSERT_TRUE(std::filesystem::exists(kBuiltProgram));
    EXPECT_EQ(CheckImage("image_built", kBuiltProgram), "1");
}

TEST(IntegrityCheck, ImagesThatFail) {
    const std::string built = ReadFile(kBuiltProgram);
    ASSERT_GT(built.size(), 1000u);
    std::string changed = built;
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x20);
    std::string wrongCrc = built;
    wrongCrc.back() = static_cast<char>(wrongCrc.back() ^ 1);
    const struct {
        const char* name;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"byte_changed", changed, "0"},
        {"trailer_missing", built.substr(0, built.size() - kImageTrailerSize), "0"},
        {"crc_changed", wrongCrc, "0"},
        {"empty", "", "0"},
        {"shorter_than_a_trailer", "CVCK", "0"},
        {"small_valid", WithTrailer("a small image"), "1"},
        {"only_a_trailer", WithTrailer(""), "1"},
        {"magic_wrong", WithTrailer("x").replace(1, 1, "X"), "0"},
    };
    dos_test::TempDir temp;
    for (const auto& c : cases) {
        const std::string path = temp.path() + "/" + c.name;
        dos_test::WriteHostFile(path, c.bytes);
        EXPECT_EQ(CheckImage(std::string("image_") + c.name, path), c.expected) << c.name;
    }
    EXPECT_EQ(CheckImage("image_missing", temp.path() + "/absent"), "0");
    EXPECT_EQ(CheckImage("image_directory", temp.path()), "0");
}

// The build's stamp appends one trailer; stamping again changes nothing.
TEST(IntegrityCheck, StampingTwiceAppendsOneTrailer) {
    dos_test::TempDir temp;
    const std::string path = temp.path() + "/image";
    dos_test::WriteHostFile(path, "an image of some bytes");
    const std::string stamp = std::string(CVSETUP_BINARY_DIR) + "/cvstamp '" + path + "'";
    ASSERT_EQ(std::system(stamp.c_str()), 0);
    EXPECT_EQ(ReadFile(path), WithTrailer("an image of some bytes"));
    ASSERT_EQ(std::system(stamp.c_str()), 0);
    EXPECT_EQ(ReadFile(path), WithTrailer("an image of some bytes"));
    EXPECT_EQ(CheckImage("image_stamped", path), "1");
}

// The whole program through the launcher: the built cvsetup goes straight
// to welcome; a copy changed after the build shows virus first, and Enter
// goes on with the installation.
TEST(IntegrityCheck, AChangedProgramShowsTheVirusScreen) {
    flow_test::FlowMachine setup = flow_test::MakeMachine("virus");
    std::string image = ReadFile(kBuiltProgram);
    ASSERT_GT(image.size(), 1000u);
    // A byte of the compiler's note in the image, which nothing reads at run
    // time; without one, a byte of the stored CRC.
    size_t at = image.find("GCC: (");
    if (at == std::string::npos)
        at = image.find("clang version");
    at = at == std::string::npos ? image.size() - 1 : at + 1;
    image[at] = static_cast<char>(image[at] ^ 0x01);
    const std::string changed = setup.root + "/changed-cvsetup";
    dos_test::WriteHostFile(changed, image);
    std::filesystem::permissions(changed, std::filesystem::perms::owner_all);
    for (const std::string& program : {kBuiltProgram, changed}) {
        SCOPED_TRACE(program);
        std::filesystem::remove(setup.root + "/first");
        std::filesystem::remove(setup.root + "/second");
        dos_test::WriteHostFile(
            setup.root + "/keys.txt",
            "dump " + setup.root + "/first ENTER dump " + setup.root + "/second CTRL+X ENTER\n");
        const std::string command = "'" + program + "' --quiet --drive 'C:=" + setup.root +
                                    "/c' --start 'C:\\SETUP.EXE' --keys '" + setup.root +
                                    "/keys.txt'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        const bool intact = program == kBuiltProgram;
        EXPECT_EQ(flow_test::DumpedTitle(setup, "first"), intact ? "WELCOME" : "VIRUS");
        EXPECT_EQ(flow_test::DumpedTitle(setup, "second"), intact ? "INLUMEN" : "WELCOME");
    }
}

}  // namespace
