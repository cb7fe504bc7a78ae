// The installation dialogue and the state it owns.
#include "driver/install_flow.h"

#include <cstring>

namespace {

InstallFlowState flow = kInstallFlowInitial;

void CopyCut(char* destination, const char* source) {
    size_t length = source == nullptr ? 0 : std::strlen(source);
    if (length > kPathBufferSize - 1)
        length = kPathBufferSize - 1;
    if (length > 0)
        std::memmove(destination, source, length);
    destination[length] = '\0';
}

}  // namespace

const char* LumenDir() {
    return flow.lumenDir;
}
const char* LumenCoreDir() {
    return flow.lumenCoreDir;
}
const char* FoundDir() {
    return flow.foundDir;
}
const char* FixedValue(int index) {
    if (index < 0 || index >= kFixedVariableCount || flow.fixedValues[index] == nullptr)
        return "";
    return flow.fixedValues[index];
}
int16_t LumenMajor() {
    return flow.major;
}
int16_t LumenMinor() {
    return flow.minor;
}
void SetLumenDir(const char* path) {
    CopyCut(flow.lumenDir, path);
}
void SetLumenCoreDir(const char* path) {
    CopyCut(flow.lumenCoreDir, path);
}

void TakeFixedValues() {
    for (int i = kValueLumverExe; i <= kValueLlumhelpExe; i++) {
        const char* value = GetVariable(FixedVariableNames[i]);
        flow.fixedValues[i] = value == nullptr ? "" : value;
    }
}

void ResetInstallFlow() {
    flow = kInstallFlowInitial;
}

void AddBackslash(char* path) {
    size_t length = std::strlen(path);
    if ((length == 0 || path[length - 1] != '\\') && length + 1 < kPathBufferSize) {
        path[length] = '\\';
        path[length + 1] = '\0';
    }
}

void StripBackslash(char* path) {
    size_t length = std::strlen(path);
    if (length > 0 && length != 3 && path[length - 1] == '\\')
        path[length - 1] = '\0';
}
