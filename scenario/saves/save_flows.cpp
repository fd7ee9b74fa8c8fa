// The save and load flows and the main window's slot commands.
#include "scenario/saves/save_flows.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/frame_hooks.h"
#include "app/shell_sound.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"
#include "scenario/player/message_box.h"
#include "scenario/player/toplevel_host.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/slot_table.h"

namespace {

// Carries out saves and loads of a slot, with an optional yes/no question before and sounds and
// notices after. SaveLoadByCommand turns a window command into a slot; SaveAndNotify and
// LoadAndNotify either ask or go on at once, and in both cases run_save or run_load does the work.
// A `process_t` takes the request across the question, because the answer arrives in a function of
// its own. The caller's callback gets the result before the matching sounds and notices follow.
constexpr int kYes = 6;
constexpr int kRefused = -1;
constexpr int kRestartCommand = 41036;

// What a save or a load carries across its question.
struct process_t {
    std::int32_t slot = 0;
    std::int32_t command = 0;  // 0: the slot's own command
    bool player = false;
    // A save shows its success notice from 0 upwards, a load only from 1 upwards, so 0 announces
    // saves and keeps loads quiet. Failure notices ignore it.
    std::int32_t notice_threshold = 0;
    saveload_callback_t callback;

    void report(int result) const {
        if (callback) callback(result);
    }
};

void play(const char* name) {
    app::shell_sound().play_system_sound(name);
}

// The record's command id, else the slot's command of `base` (0 past the
// interrupt slot, which names no slot and fails with 4).
std::int32_t command_of(const process_t& process, int base) {
    // A given command wins over the slot. Without one, slot 3 becomes `base + 3`.
    if (process.command != 0) return process.command;
    return process.slot >= 0 && process.slot < kSlotCount ? base + process.slot : 0;
}

const char* caption_of(int slot) {
    if (slot < 0 || slot >= kSlotCount || SlotEntry(slot).in_use == 0) return "";
    return SlotEntry(slot).header.caption.c_str();
}

void run_save(const process_t& process, int answer) {
    if (answer != kYes) {
        process.report(kRefused);
        play("se002");
        return;
    }
    // Overwriting is allowed without a condition: the question, where one is due, has been
    // answered by now.
    const std::int32_t result = SaveGameData(command_of(process, kSaveCommandBase),
                                             /*overwrite_allowed=*/true);
    process.report(result);
    if (result == kSaveLoadDone) {
        vessik::play_system_voice("post_save", "se001");
        if (process.notice_threshold >= 0)
            vessik::ShowNotice(process.player, "ゲームデータを保存しました。", "お知らせ");
        return;
    }
    play("se003");
    vessik::ShowNotice(process.player,
                       "ゲームデータの保存に失敗しました。\r\n \r\n"
                       "セーブが出来ない原因としてセキュリティソフトの影響が考えられます。\r\n"
                       "お手数ですが、一時的に機能を停止するか除外指定してみてください。\r\n"
                       "詳しくはお使いのセキュリティソフトのマニュアルをご覧ください。",
                       "警告！");
}

void run_load(const process_t& process, int answer) {
    if (answer != kYes) {
        process.report(kRefused);
        play("se002");
        return;
    }
    const std::int32_t result = LoadGameData(command_of(process, kLoadCommandBase));
    // The game state was replaced, wholly or in part.
    if (result == kSaveLoadDone || result == kSaveLoadDataFailed) vessik::mark_caller_finished();
    process.report(result);
    if (result == kSaveLoadDone) {
        vessik::play_system_voice("post_load", nullptr);
        if (process.notice_threshold > 0)
            vessik::ShowNotice(process.player, "ゲームデータをロードしました。", "お知らせ");
        return;
    }
    play("se003");
    // The game state may be half replaced: the scenario starts again.
    vessik::ShowNotice(process.player, "ゲームデータのロードに失敗しました。", "警告！", [](int) {
        // Posted from the notice's callback, so the restart goes through the main window's queue
        // and does not run inside the callback.
        win::PostMessage(app::main_window(), win::kWmCommand, kRestartCommand, 0);
    });
}

}  // namespace

void SaveAndNotify(int slot, int command, bool player, int ask_mode, int notice_threshold,
                   saveload_callback_t callback) {
    process_t process{slot, command, player, notice_threshold, std::move(callback)};
    // Only overwriting a used normal slot asks; a negative ask_mode, a free slot or one past the
    // normal range saves at once.
    if (ask_mode >= 0 && slot >= 0 && slot < kNormalSlotEnd && SlotEntry(slot).in_use != 0) {
        vessik::play_system_voice("pre_save", nullptr);
        play("se001");
        char question[512];
        // The first caption belongs to the data about to be written, the second to the save it
        // replaces. Slots count from 0, so slot 0 reads `001`; text past 511 bytes is cut.
        std::snprintf(question, sizeof question,
                      "   『%s』を\r\n%03d『%s』に\r\n上書き保存します。よろしいですか？",
                      main_save_data().header.caption.c_str(), slot + 1, caption_of(slot));
        // `process` is moved from here, so the function must return and not fall through to the
        // unasked save.
        vessik::AskYesNo(player, question,
                         [process = std::move(process)](int answer) { run_save(process, answer); });
        return;
    }
    vessik::play_system_voice("pre_save_no_ask", nullptr);
    run_save(process, kYes);
}

void LoadAndNotify(int slot, int command, bool player, int ask_mode, int notice_threshold,
                   saveload_callback_t callback) {
    process_t process{slot, command, player, notice_threshold, std::move(callback)};
    // Unlike a save, a load asks without looking at whether the slot is in use; for an unused one
    // the question has an empty caption.
    if (ask_mode >= 0 && slot >= 0 && slot < kNormalSlotEnd) {
        vessik::play_system_voice("pre_load", nullptr);
        play("se001");
        char question[256];
        std::snprintf(question, sizeof question, "『%s』を\r\nロードします。よろしいですか？",
                      caption_of(slot));
        vessik::AskYesNo(player, question,
                         [process = std::move(process)](int answer) { run_load(process, answer); });
        return;
    }
    vessik::play_system_voice("pre_load_no_ask", nullptr);
    run_load(process, kYes);
}

bool SaveLoadByCommand(int command, int ask_mode, int notice_threshold) {
    // The result tells whether the command was a load, not whether it succeeded: it is true even
    // when the player declines or loading fails.
    if (const int slot = SaveCommandSlot(command); slot >= 0) {
        SaveAndNotify(slot, command, /*player=*/false, ask_mode, notice_threshold, nullptr);
        return false;
    }
    if (const int slot = LoadCommandSlot(command); slot >= 0) {
        LoadAndNotify(slot, command, /*player=*/false, ask_mode, notice_threshold, nullptr);
        return true;
    }
    play("se003");
    return false;
}
