// tallowin.exe read back as a file: its manifest, its icon group, its version information and
// its subsystem. The program lies in the folder above this test's.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One call both fills `self` and gives the string's length. Both arguments are evaluated before
// the constructor reads the buffer, so the path is complete by then.
fs::path Beside(const std::wstring& name) {
  wchar_t self[MAX_PATH];
  const fs::path exe(std::wstring(self, GetModuleFileNameW(nullptr, self, MAX_PATH)));
  return exe.parent_path() / name;
}

// Set before main runs. For a test in C:\out\tests this is C:\out\tests\..\tallowin.exe, which
// Windows resolves to C:\out\tallowin.exe.
const fs::path kProgram = Beside(L"..\\tallowin.exe");

// Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
// gives an empty string, not an error, so callers need a check that fails on empty content.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mapped as data: no code of the program runs and its imports are not loaded, yet the resource
    // functions accept the handle.
    module_ = LoadLibraryExW(kProgram.c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << kProgram.string();
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there is no module to free.
    if (module_) FreeLibrary(module_);
  }

  // Copies the resource out of the mapped module, so the result stays valid after FreeLibrary. The
  // length comes from SizeofResource because resource data has no terminator. A missing resource
  // gives an empty string.
  std::string Resource(LPCWSTR name, LPCWSTR type) const {
    HRSRC found = FindResourceW(module_, name, type);
    if (!found) return {};
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module_, found)));
    return {bytes, SizeofResource(module_, found)};
  }

  HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, CarryTheManifest) {
  const std::string manifest = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  // Two empty strings would pass here, if both the resource and the file were missing; the
  // searches below fail in that case.
  EXPECT_EQ(manifest, ReadFile(Beside(L"tallowin.manifest")));
  for (const char* part : {"PerMonitorV2, system", "level=\"asInvoker\"",
                           "Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",    // Windows 7
                           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",    // 8
                           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",    // 8.1
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {  // 10
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

#pragma pack(push, 2)
// The packing of 2 matches the stored layout. An entry takes 14 bytes; with default alignment it
// would be padded to 16 and the second entry would be read from the wrong place.
struct IconGroupHeader {
  WORD reserved, type, count;
};
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(ProgramResources, CarryIconGroupThreeWithThree32BitImages) {
  const std::string group = Resource(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), sizeof(IconGroupHeader));
  const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
  ASSERT_EQ(header->count, 3);
  // 6 bytes of header and three entries of 14 make 48.
  ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + 3 * sizeof(IconGroupEntry));
  const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 1);
  const int sizes[] = {16, 32, 48};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].width, sizes[i]);
    EXPECT_EQ(entries[i].bitCount, 32);
    // The group holds only descriptions; each entry's id names the separate resource with the
    // pixels.
    const std::string image = Resource(MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3));
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    EXPECT_EQ(bitmap->biWidth, sizes[i]);
    EXPECT_EQ(bitmap->biBitCount, 32);
  }
  // The window takes its icon from this group.
  EXPECT_NE(LoadImageW(module_, MAKEINTRESOURCEW(3), IMAGE_ICON, 32, 32, 0), nullptr);
}

// The value found points into `info`, so it is copied. Its length counts the closing null: "1.0.0"
// is reported as 6 characters and 5 are kept.
std::wstring VersionString(const std::vector<char>& info, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return L"<none>";
  }
  return std::wstring(value, length > 0 ? length - 1 : 0);
}

TEST(ProgramVersion, IsOneZeroZero) {
  const DWORD size = GetFileVersionInfoSizeW(kProgram.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(kProgram.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG takes the low word first, so this is 0x00010000: major 1 in the high word, minor 0 in
  // the low one.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));  // 1.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);              // .0.0
  EXPECT_EQ(VersionString(info, L"ProductVersion"), L"1.0.0");
  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"ProductName"}) {
    EXPECT_EQ(VersionString(info, name), L"tallowin") << name;
  }
  // The copyright line of LICENSE.
  EXPECT_EQ(VersionString(info, L"LegalCopyright").rfind(L"Copyright (c) ", 0), 0u);
}

TEST(ProgramImage, IsBuiltForTheGraphicalSubsystem) {
  const std::string image = ReadFile(kProgram);
  ASSERT_GT(image.size(), sizeof(IMAGE_DOS_HEADER));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  // The DOS header's e_lfanew is an offset from the start of the file, which is why the raw file
  // content can be used here instead of a loaded module.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + dos->e_lfanew);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

}  // namespace
