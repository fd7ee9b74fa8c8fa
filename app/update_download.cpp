// The update download dialog and its thread. The thread reaches the dialog
// only by posted messages; what they announce lies in the job under its lock.
#include "app/update_download.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "app/http_client.h"
#include "core/environment_report_format.h"
#include "core/log.h"
#include "platform/ui/dialog_messages.h"
#include "platform/ui/message_box.h"
#include "platform/win/code_page.h"
#include "platform/win/file.h"
#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "vlib/path_table.h"

namespace app {
namespace {

// Downloads the announced files on a worker thread while a modal dialog shows progress and offers
// to cancel. RunUpdateDownloadDialog fills a job on its stack, the dialog procedure starts the
// thread with it, and the thread sizes all files before fetching them in turn. Report and Finish
// put their news into the job and post a message, on which the dialog copies it out. Cancelling
// goes the other way, through a flag checked on each pass of the read loop. The thread uses the
// job to its end, so it is joined before the job goes away.
constexpr int kProgressText = 1301;
constexpr int kProgressBar = 1302;
// The outcomes travel as command ids in the same kWmCommand as the cancel button, so the three
// values must stay distinct.
constexpr int kResultDone = 1;
constexpr int kCommandCancel = 2;
constexpr int kResultStopped = 3;
constexpr win::Uint kWmProgress = win::kWmUser + 1;
constexpr win::Uint kIconError = 0x10;
constexpr win::Uint kIconQuestion = 0x20;
constexpr win::Uint kIconInformation = 0x40;
constexpr win::Dword kFileAttributeTemporary = 0x100;
// A reply that has nothing yet at its start still reads in sizeable blocks.
constexpr size_t kMinimumBuffer = 64 * 1024;
constexpr auto kTextInterval = std::chrono::milliseconds(100);
constexpr auto kIdlePass = std::chrono::milliseconds(10);

// Shared by both threads. dialog, title, entries, linger, targets and folder are set before the
// thread starts and only read afterwards; cancel and outcome are atomic; progress_text, permille
// and error_text are what the lock guards.
struct download_job_t {
    win::Hwnd dialog = nullptr;
    std::string title;
    std::vector<update_entry_t> entries;
    bool linger = false;  // hold the finished dialog a second while it is shown
    std::atomic<int> cancel{0};
    std::atomic<int> outcome{0};  // 0 while running, then kResultDone or kResultStopped
    std::mutex lock;
    // Target paths of the safe file names, and the update folder, made on
    // the main thread (path conversions follow that thread's code page).
    std::map<std::string, std::wstring> targets;
    std::wstring folder;
    std::string progress_text;
    int permille = 0;
    std::string error_text;
    std::thread thread;
};

struct download_item_t {
    std::string url;
    std::string name;
    uint64_t length = 0;
};

// The error text is in place before the outcome is posted, so the dialog finds it when the command
// arrives. An empty error ends the dialog without a message box, as after a cancel.
void Finish(download_job_t& job, int outcome, const std::string& error = {}) {
    {
        std::lock_guard hold(job.lock);
        job.error_text = error;
    }
    if (!error.empty()) {
        log_printf("%s", error.c_str());
    }
    job.outcome.store(outcome);
    win::PostMessage(job.dialog, win::kWmCommand, win::MakeWParam(outcome, 0), 0);
}

std::string DownloadError(const std::string& what) {
    return what + " のダウンロードでエラーが発生しました。\nアップデートを中断します。";
}

std::string CreationError(const std::string& what) {
    return what + " の作成に失敗しました。\nアップデートを中断します。";
}

// The message carries no data. ShowProgress reads whatever the job holds by then, so a message
// handled late shows the newest state.
void Report(download_job_t& job, std::string text, int permille) {
    {
        std::lock_guard hold(job.lock);
        job.progress_text = std::move(text);
        job.permille = permille;
    }
    win::PostMessage(job.dialog, kWmProgress, 0, 0);
}

// Sizes every announced file; false after its log line when one cannot be
// reached, has no length or no safe name.
bool SizeFiles(download_job_t& job, CHttpClient& client, std::vector<download_item_t>* items,
               uint64_t* total) {
    // One file that fails ends the whole run before anything is written, since the percentage
    // needs the length of every file.
    for (const update_entry_t& entry : job.entries) {
        if (entry.key != kUpdateKeyFile) {
            continue;
        }
        download_item_t item{entry.value, update_file_name(entry.value), 0};
        if (item.name.empty() || !client.OpenUrl(item.url.c_str()) ||
            !client.QueryContentLength(&item.length)) {
            log_printf("Connect failed(%d) : %s", static_cast<int>(win::GetLastError()),
                       item.url.c_str());
            return false;
        }
        *total += item.length;
        items->push_back(std::move(item));
    }
    return true;
}

// Runs the download; every way out posts the outcome to the dialog.
void UpdateDownloadThread(download_job_t& job) {
    CHttpClient client;
    std::vector<download_item_t> items;
    uint64_t total = 0;
    // A list without file entries stops here too. These cases pass no error text, so the dialog
    // closes without a message box.
    if (!client.is_open() || !SizeFiles(job, client, &items, &total) || items.empty()) {
        Finish(job, kResultStopped);
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(win::ToHostPath(std::wstring_view(job.folder)), ignored);
    std::vector<char> buffer;
    uint64_t written_all = 0;
    for (const download_item_t& item : items) {
        // at() finds every name because RunUpdateDownloadDialog built the keys with the same
        // update_file_name over the same entries. Entries that share a file name share one target,
        // and kCreateAlways lets the later download replace the earlier.
        const std::wstring& path = job.targets.at(item.name);
        win::File file = win::File::Open(path, win::kGenericWrite, 0, win::kCreateAlways,
                                         kFileAttributeTemporary);
        if (!file.is_open()) {
            Finish(job, kResultStopped, CreationError(win::ToNarrow(win::kCodePageAnsi, path)));
            return;
        }
        if (!client.OpenUrl(item.url.c_str())) {
            Finish(job, kResultStopped, DownloadError(item.url));
            return;
        }
        uint32_t available = 0;
        client.Read(nullptr, 0, &available, false);
        // The buffer only grows and is kept across files: if 200000 is reported it takes 200000
        // bytes, and a next file that reports 0 still reads into all of them instead of 65536.
        buffer.resize(std::max<size_t>({buffer.size(), kMinimumBuffer, available}));
        uint64_t written = 0;
        auto text_set = std::chrono::steady_clock::now() - kTextInterval;
        while (true) {
            // Checked before each read, idle passes included, so a cancel waits for little more
            // than the read or sleep in progress. The file is opened without sharing and has to be
            // closed before DeleteFilesIn can remove it; files finished earlier go with it.
            if (job.cancel.load() != 0) {
                file.Close();
                client.Close();
                DeleteFilesIn(job.folder);
                Finish(job, kResultStopped);
                return;
            }
            // Lengths that add up to 0 show 0 %.
            const int permille = total == 0 ? 0 : static_cast<int>(written_all * 1000 / total);
            const auto now = std::chrono::steady_clock::now();
            if (now - text_set >= kTextInterval) {
                char text[512];
                // The two sizes are those of the current file, while the percentage runs over all
                // files. With 3000 of 8000 bytes written in all, permille is 375 and shows as
                // 37.5%.
                std::snprintf(text, sizeof text,
                              "%s をダウンロードしています(%s/%s)\n%d.%01d%% 完了しました。",
                              item.name.c_str(), format_byte_size(written),
                              format_byte_size(item.length), permille / 10, permille % 10);
                Report(job, text, permille);
                text_set = now;
            }
            uint32_t got = 0;
            if (!client.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got,
                             /*single_read=*/true)) {
                Finish(job, kResultStopped, DownloadError(item.url));
                return;
            }
            if (got == 0) {
                if (!client.ReplyFinished()) {
                    std::this_thread::sleep_for(kIdlePass);
                    continue;
                }
                // Data may have come in between the empty read and the end of the reply, so one
                // more read is made. If it brings bytes, control falls through to the write below
                // and the loop goes on; otherwise the file is complete or has failed.
                if (!client.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got, true) ||
                    got == 0) {
                    // The reply ended: it must have brought what was announced.
                    if (written != item.length || !file.Flush()) {
                        Finish(job, kResultStopped, DownloadError(item.url));
                        return;
                    }
                    file.Close();
                    break;
                }
            }
            win::Dword done = 0;
            // A short write counts as a failure too, so written matches the bytes in the file and
            // can be compared with the announced length at the end.
            if (!file.Write(buffer.data(), got, &done) || done != got) {
                Finish(job, kResultStopped, CreationError(win::ToNarrow(win::kCodePageAnsi, path)));
                return;
            }
            written += got;
            written_all += got;
        }
    }
    client.Close();
    // The text can be read without the lock because this thread alone writes it. The last reported
    // text stays and just the bar moves to its end.
    Report(job, job.progress_text, 1000);
    if (job.linger) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    Finish(job, kResultDone);
}

download_job_t* JobOf(win::Hwnd dialog) {
    return reinterpret_cast<download_job_t*>(win::GetWindowLongPtrA(dialog, win::kGwlpUserData));
}

// Copies the text under the lock but shows the box after releasing it, because the box waits for
// the user.
void EndWithOutcome(win::Hwnd dialog, download_job_t& job, int outcome) {
    std::string error;
    {
        std::lock_guard hold(job.lock);
        error = job.error_text;
    }
    if (!error.empty()) {
        win::ShowMessageBox("エラー", error.c_str(), kIconError);
    }
    win::EndDialog(dialog, outcome);
}

void ShowProgress(win::Hwnd dialog, download_job_t& job) {
    std::string text;
    int permille = 0;
    {
        std::lock_guard hold(job.lock);
        text = job.progress_text;
        permille = job.permille;
    }
    win::SetDlgItemTextA(dialog, kProgressText, text.c_str());
    win::SendDlgItemMessageA(dialog, kProgressBar, win::kPbmSetPos,
                             static_cast<win::WParam>(permille), 0);
}

const win::DialogTemplate kUpdateDownload = {
    .id = kDialogUpdateDownload,
    .caption = "更新プログラムをダウンロードしています...",
    .style =
        win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kDsModalFrame | win::kDsCenter,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 260,
    .height = 72,
    .default_button = kCommandCancel,
    .controls = {{win::ControlKind::kStatic, kProgressText, "", {7, 7, 253, 31}, win::kWsVisible},
                 {win::ControlKind::kProgress, kProgressBar, "", {7, 35, 253, 45}, win::kWsVisible},
                 {win::ControlKind::kPushButton,
                  kCommandCancel,
                  "キャンセル",
                  {203, 52, 253, 66},
                  win::kWsVisible | win::kWsTabStop}},
};

}  // namespace

win::IntPtr UpdateDownloadDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                  win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog: {
            auto* job = reinterpret_cast<download_job_t*>(lparam);
            win::SetWindowLongPtrA(dialog, win::kGwlpUserData, lparam);
            // The handle must be set before the thread starts, since Report and Finish post to
            // job->dialog from that thread.
            job->dialog = dialog;
            win::SetWindowTextA(dialog, job->title.c_str());
            win::SendDlgItemMessageA(dialog, kProgressBar, win::kPbmSetRange32, 0, 1000);
            job->cancel.store(0);
            job->linger = win::dialog_view() != nullptr;
            job->thread = std::thread(UpdateDownloadThread, std::ref(*job));
            if (win::dialog_view() == nullptr) {
                // No one to watch or cancel: the download runs to its end here.
                job->thread.join();
                ShowProgress(dialog, *job);
                // Finish stored the outcome before the thread ended, so it is read directly here
                // and no posted command is needed.
                EndWithOutcome(dialog, *job, job->outcome.load());
            }
            return 1;
        }
        case kWmProgress:
            if (download_job_t* job = JobOf(dialog)) {
                ShowProgress(dialog, *job);
            }
            return 1;
        case win::kWmCommand: {
            download_job_t* job = JobOf(dialog);
            const int command = win::LoWord(wparam);
            if (job == nullptr) {
                return 0;
            }
            if (command == kResultDone || command == kResultStopped) {
                EndWithOutcome(dialog, *job, command);
                return 1;
            }
            // Asks only while the thread runs and no cancel is pending. The download goes on
            // behind the question, with No as the default answer.
            if (command == kCommandCancel && job->outcome.load() == 0 && job->cancel.load() == 0) {
                if (ui::MessageBoxA("アップデートを中断しますか？", "確認",
                                    ui::kMbYesNo | kIconQuestion | ui::kMbDefButton2) ==
                    ui::kIdYes) {
                    ui::MessageBoxA(
                        "環境設定でアップデートのチェックを行わないようにすることが出来ます。",
                        "お知らせ", kIconInformation);
                    // This only sets the flag; the dialog stays open until the thread posts its
                    // outcome.
                    job->cancel.store(1);
                }
                return 1;
            }
            return 0;
        }
        case win::kWmDestroy:
            // A finished thread stays joinable until it is joined, so this runs at the normal end
            // too. Destroying a joinable std::thread would terminate the program.
            if (download_job_t* job = JobOf(dialog); job != nullptr && job->thread.joinable()) {
                job->cancel.store(1);
                job->thread.join();
            }
            return 0;
        default:
            return 0;
    }
}

void RegisterUpdateDownloadDialog() {
    if (win::FindDialogTemplate(kDialogUpdateDownload) == nullptr)
        win::RegisterDialogTemplate(&kUpdateDownload);
}

int RunUpdateDownloadDialog(win::Hwnd owner, const std::string& title,
                            std::vector<update_entry_t> entries) {
    RegisterUpdateDownloadDialog();
    download_job_t job;
    job.title = title;
    job.entries = std::move(entries);
    job.folder = update_folder();
    for (const update_entry_t& entry : job.entries) {
        // A file entry without a usable name gets no target; SizeFiles stops the run before such a
        // name is looked up.
        if (const std::string name = update_file_name(entry.value);
            entry.key == kUpdateKeyFile && !name.empty()) {
            wchar_t path[1024];
            MakeTempFilePath(path, std::size(path), name.c_str());
            job.targets[name] = path;
        }
    }
    const win::IntPtr result =
        win::DialogBoxParamA(win::GetModuleHandle(), kDialogUpdateDownload, owner,
                             &UpdateDownloadDlgProc, reinterpret_cast<win::LParam>(&job));
    // Covers a dialog that ended without kWmDestroy joining the thread. job is a local, so the
    // thread must be over before the return.
    if (job.thread.joinable()) {
        job.cancel.store(1);
        job.thread.join();
    }
    return static_cast<int>(result);
}

}  // namespace app
