// Texts, folders and paths of the Windows facilities.
#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/current_exe.h"
#include "platform/windows/error_text.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/shortcut_store.h"
#include "platform/windows/wide_text.h"
#include "shell/data_folder.h"

namespace corvela {
namespace {

using Microsoft::WRL::ComPtr;

// hresult_text puts the code in parentheses after the message; with an empty message only the code
// is left, written as 0x and eight upper-case hex digits.
TEST(ErrorText, MessageThenTheCodeInUpperCaseHex) {
    EXPECT_EQ(hresult_text("Access denied.", static_cast<HRESULT>(0x80070005)),
              "Access denied. (0x80070005)");
    EXPECT_EQ(hresult_text("", static_cast<HRESULT>(0x8FFF1ABC)), "0x8FFF1ABC");
}

// The system text for this code must be non-empty with its trailing line end and space cut off.
// com_error_text then joins it to the code just as hresult_text does, while the second code yields
// the bare hex text.
TEST(ErrorText, SystemMessagesLoseTheirTrailingLineEnd) {
    const std::string message = system_message(static_cast<HRESULT>(0x80070002));
    ASSERT_FALSE(message.empty());
    EXPECT_NE(message.back(), '\n');
    EXPECT_NE(message.back(), ' ');
    EXPECT_EQ(com_error_text(static_cast<HRESULT>(0x80070002)), message + " (0x80070002)");
    EXPECT_EQ(com_error_text(static_cast<HRESULT>(0x8FFF1ABC)), "0x8FFF1ABC");
}

TEST(ErrorText, TheThreadsComErrorObjectComesFirstAndIsTaken) {
    ComPtr<ICreateErrorInfo> create;
    // SetErrorInfo with 0 places this error object on the calling thread, where com_error_text
    // looks first.
    ASSERT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
    // The trailing space, tab and line ends test that trimming covers all of them, not only the
    // newline of system messages.
    create->SetDescription(const_cast<wchar_t*>(L"The shortcut is locked. \t\r\n"));
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(create.As(&info), S_OK);
    ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);

    // The description replaces the system message, trimmed and followed by the code.
    EXPECT_EQ(com_error_text(E_FAIL), "The shortcut is locked. (0x80004005)");
    // This second call must fall back to the system message, which proves the first call took the
    // object off the thread. Swapping the two lines would break both.
    EXPECT_EQ(com_error_text(E_FAIL), hresult_text(system_message(E_FAIL), E_FAIL));
}

TEST(WideText, ConvertsBothWaysAndMarksUnpairedSurrogates) {
    // The last character lies outside the basic plane, so it needs a surrogate pair in wide text
    // and four bytes in UTF-8.
    EXPECT_EQ(to_wide("C:\\Ärger\\日本\xF0\x9F\x98\x80"), L"C:\\Ärger\\日本\U0001F600");
    EXPECT_EQ(from_wide(L"C:\\Ärger\\日本\U0001F600"), "C:\\Ärger\\日本\xF0\x9F\x98\x80");
    // A high surrogate with no low surrogate after it.
    const std::wstring lone = {L'a', wchar_t(0xD800), L'b'};
    EXPECT_EQ(from_wide(lone),
              "a\xEF\xBF\xBD"
              "b");
    // The strict variant rejects the whole text instead of marking the bad unit.
    EXPECT_EQ(from_wide_strict(lone), std::nullopt);
    EXPECT_EQ(from_wide_strict(L"ok"), "ok");
}

TEST(WideText, LinkBuffersEndAtTheFirstZeroOrTheirLastUnit) {
    // Value-initialised, every unit is zero, so the text ends at once.
    std::array<wchar_t, LINK_BUFFER_UNITS> buffer{};
    EXPECT_EQ(wide_buffer_to_string(buffer), "");
    std::wcscpy(buffer.data(), L"C:\\app.exe");
    buffer[12] = L'x';  // after the terminator: not part of the text
    EXPECT_EQ(wide_buffer_to_string(buffer), "C:\\app.exe");
    // With no zero anywhere, all LINK_BUFFER_UNITS units are read and the read stops at the
    // buffer's end.
    buffer.fill(L'a');
    EXPECT_EQ(wide_buffer_to_string(buffer), std::string(LINK_BUFFER_UNITS, 'a'));
    // A lone low surrogate followed by the terminator gets the same marker as from_wide gives.
    buffer[0] = wchar_t(0xDC00);
    buffer[1] = L'\0';
    EXPECT_EQ(wide_buffer_to_string(buffer), "\xEF\xBF\xBD");
}

TEST(ShortcutPlaces, OnlyPlainFoldersAreSearched) {
    // Each row pairs file attributes and a reparse tag with the answer is_searchable_subfolder
    // must give. A folder flag is needed in every accepted row.
    struct Case {
        DWORD attributes;
        DWORD tag;
        bool searched;
    };
    const Case cases[] = {
        {FILE_ATTRIBUTE_DIRECTORY, 0, true},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, 0, true},
        {FILE_ATTRIBUTE_NORMAL, 0, false},
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, false},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT,
         false},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, false},
        // A reparse point that is no name surrogate (deduplicated or cloud files) is a folder.
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_DEDUP, true},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0x9000001A, true},
        // The tag counts only on a reparse point.
        {FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_searchable_subfolder(c.attributes, c.tag), c.searched)
            << std::hex << c.attributes << " " << c.tag;
    }
}

TEST(KnownFolders, ResolveForTheCurrentUser) {
    // Each folder must resolve and exist. The UTF-8 path is widened before the filesystem check.
    for (REFKNOWNFOLDERID folder : {FOLDERID_Desktop, FOLDERID_Programs, FOLDERID_RoamingAppData}) {
        auto path = known_folder_path(folder);
        ASSERT_TRUE(path.has_value());
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(to_wide(*path)))) << *path;
    }
}

TEST(KnownFolders, TheDataFolderIsCreatedUnderLocalAppData) {
    auto local = local_app_data_folder();
    ASSERT_TRUE(local.ok()) << local.error();
    EXPECT_EQ(local->wstring(), to_wide(*known_folder_path(FOLDERID_LocalAppData)));
    const auto expected = *local / L"com.corvela.institute";
    // Removing the folder first forces ensure_app_data_folder to create it rather than find it.
    // The second removal leaves nothing behind for the next run.
    std::filesystem::remove_all(expected);

    auto folder = ensure_app_data_folder(*local, "com.corvela.institute");
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    std::filesystem::remove_all(expected);
}

TEST(CurrentExecutable, IsThisTestProgram) {
    auto path = current_executable_path();
    ASSERT_TRUE(path.ok()) << path.error();
    // The path is narrow text ending with a backslash and this program's file name. It is widened
    // for the file check.
    EXPECT_TRUE(path->ends_with("\\windows_text_test.exe")) << *path;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(to_wide(*path))));
}

}  // namespace
}  // namespace corvela
