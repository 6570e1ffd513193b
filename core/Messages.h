// The game's own window messages, by number (the numbers are fixed).
#pragma once
#include <cstdint>

namespace kiro {

constexpr uint32_t UM_TITLE = 3025;            // title sequence and title menu (posted by the idle handler)
constexpr uint32_t UM_SCRIPT_RESULT = 3124;    // from the script engine; no handler
constexpr uint32_t UM_SAVE_STORY = 3125;       // save menu, then write a story slot
constexpr uint32_t UM_SAVE_BATTLE = 3126;      // save menu, then write a battle slot
constexpr uint32_t UM_LOAD_MENU = 3127;        // load menu from inside a script
constexpr uint32_t UM_SYSTEM_MENU = 3128;      // in-scene system menu
constexpr uint32_t UM_UI_SOUND = 3129;         // wParam 0 click, 1 cancel, other: stop that channel
constexpr uint32_t UM_MENU_TIMER_TICK = 3224;  // from the menu loops; no handler
constexpr uint32_t UM_MENU_TIMER_START = 3225;
constexpr uint32_t UM_MENU_TIMER_END = 3226;
constexpr uint32_t UM_TEXT_PAGE_WAIT = 3274;   // the text renderer reached the end of a page
constexpr uint32_t UM_TEXT_NOTIFY = 3275;      // from the text renderer; no handler
constexpr uint32_t UM_TEXT_CHAR = 3276;
constexpr uint32_t UM_ADVANCE_STORY = 3424;    // run the current story step; wParam 1 advances first
constexpr uint32_t UM_START_BATTLE = 3425;
constexpr uint32_t UM_LOAD_SLOT = 3426;        // load save slot wParam (0..33)
constexpr uint32_t UM_BATTLE_STEP = 3428;      // the next battle tick
constexpr uint32_t UM_BATTLE_QUIT = 3432;
constexpr uint32_t UM_GAME_OVER = 3433;
constexpr uint32_t UM_BATTLE_RELOAD = 3434;
constexpr uint32_t UM_PLAY_BGM = 3524;         // music number wParam (1..24), lParam bit 0 loops
constexpr uint32_t UM_SCRIPT_CALL = 3525;      // from the script engine; no handler
constexpr uint32_t UM_PLAY_SE = 3526;          // effect of SENames[lParam] on channel lParam
constexpr uint32_t UM_SCRIPT_NOTE = 3527;      // from the script engine; no handler
constexpr uint32_t UM_SCRIPT_POST = 3528;

}  // namespace kiro
