// The player's turn: the command menu around the acting unit, its skill, move, end and system
// branches, the marks of an action, and the system menu's save, load, settings and quit.
#include <algorithm>
#include <cstdint>
#include <string>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "presentation/MenuUtility.h"
#include "presentation/N2rGraphicUtil.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

const JpText kQuitPrompt("ゲームを終了しますか？");
const JpText kQuitYes("終了する");
const JpText kQuitNo("終了しない");

// Items and results of the command menu.
constexpr size_t kSkillItem = 0, kMoveItem = 1, kEndItem = 2, kSystemItem = 3;
// The results differ from the item indexes: End and System are items 2 and 3 but answer 16 and 32.
// Use the item set to index Enabled and this set to compare the menu's answer.
constexpr int32_t kSkillChosen = 0, kMoveChosen = 1, kEndChosen = 16, kSystemChosen = 32;
// Items and results of the system menu.
constexpr size_t kSaveItem = 0, kLoadItem = 1, kSettingsItem = 2, kQuitItem = 3;
// Quit answers 32, the same number as System in the command menu. The two never meet, because each
// menu's result is compared only with its own set.
constexpr int32_t kSaveChosen = 0, kLoadChosen = 1, kSettingsChosen = 2, kQuitChosen = 32;

constexpr TColor kPlayerRing = 0xFFFF00;
constexpr int32_t kTurnFrameMs = 100;
constexpr int32_t kParalysedNoticeMs = 500;
constexpr int32_t kNoticeMs = 1000;
constexpr int32_t kLevelUpPauseMs = 200;
constexpr int32_t kWalkScrollFrameMs = 30;
constexpr int32_t kMarkOpacity = 80;
// A heal gives 60 HP at most, and always shows 60.
constexpr int32_t kHealAmount = 60;
constexpr int32_t kQuitQuestionY = 240;
// The level-up picture's reveal: style 10, parameter 8, 20 ms a step.
constexpr uint8_t kLevelUpStyle = 10;
constexpr int32_t kLevelUpParam = 8;
constexpr int32_t kLevelUpWait = 20;

// Asked after each decision, before its result is used, so that a quit made inside a menu ends the
// turn without acting on a half-made choice. Missing flags count as no quit.
bool QuitRequested() { return GameFlags && GameFlags->Get(gf::Quit); }

void PlaySound(TDDSDCtrl* ctrl, const char* id) {
  std::string archive;
  ResolveDataFile("DATA\\SE.QDA", archive);
  PlayUISound(ctrl, archive, id, false, true);
}

// View cells count from 1, so cell v starts at (v - 1) * kCellSize and the panel starts one cell
// before that. For a unit in view cell (7, 4) the panel starts at (5, 2) * kCellSize and covers
// columns 6 to 8 and rows 3 to 5.
int32_t RunRingMenu(TKirobanto& b, TBtnMenu& menu, int32_t vx, int32_t vy) {
  TBitmapX* screen = b.Screen();
  Application* window = b.Window();
  if (!screen || !window) return -1;
  menu.Archive = FindArchive(menu.PanelName);
  // The unit's cell is the centre of the 3 x 3 cell panel.
  return RunMaskedButtonMenu(*screen, (vx - 2) * kCellSize, (vy - 2) * kCellSize, menu, *window, -1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The decisions the real menus and loops make

int32_t TTurnDecisions::Command(TKirobanto& b, int32_t vx, int32_t vy) { return b.RunCommandMenu(vx, vy); }
int32_t TTurnDecisions::System(TKirobanto& b, int32_t vx, int32_t vy) { return b.RunBattleSystemMenu(vx, vy); }
int32_t TTurnDecisions::Skill(TKirobanto& b, int32_t unit, int32_t& kind, int32_t& entry) {
  return b.ChooseSkill(unit, kind, entry);
}
void TTurnDecisions::MoveTarget(TKirobanto& b, int32_t x, int32_t y, TPoint& target) {
  b.ChooseMoveTarget(x, y, target);
}
void TTurnDecisions::ActionTarget(TKirobanto& b, int32_t x, int32_t y, TReachBlock& reach, int32_t slot,
                                  int32_t entry, int32_t mode, TPoint& target) {
  b.ChooseActionTarget(x, y, reach, slot, entry, mode, target);
}
void TTurnDecisions::Look(TKirobanto& b, int32_t x, int32_t y) {
  // The cell picked while looking around is dropped: looking chooses nothing.
  TPoint target{-1, -1};
  b.LookAround(x, y, target);
}

int32_t TKirobanto::RunCommandMenu(int32_t vx, int32_t vy) { return RunRingMenu(*this, CommandMenu, vx, vy); }

int32_t TKirobanto::RunBattleSystemMenu(int32_t vx, int32_t vy) {
  return RunRingMenu(*this, BattleSystemMenu, vx, vy);
}

bool TKirobanto::FindAnyTargets(int32_t x, int32_t y) {
  // All three: the skill panel reads the usable entries of every block.
  const bool attack = FindAttackTargets(x, y);
  // Each search rebuilds its own reach block for this cell. Joining the calls directly with ||
  // would stop at the first success and leave the other blocks with the lists of an earlier cell.
  const bool heal = FindHealTargets(x, y);
  const bool detox = FindDetoxTargets(x, y);
  return attack || heal || detox;
}

// ---------------------------------------------------------------------------------------------

int32_t TKirobanto::RunPlayerTurn() {
  // The tick picks the acting unit. A tick outside the time line or an entry without a unit ends
  // the turn with 0. The result is 0 for a finished turn, 1 when a save was picked in the load
  // menu and 2 for quitting.
  const int32_t slot = Tick >= 0 && Tick < kTimeLineSize ? PlayerTimeLine[static_cast<size_t>(Tick)] : kNoUnit;
  TBattleUnit* u = Unit(slot);
  if (!u) return 0;
  // Without a window nobody can answer the menus: the turn ends as an early end would.
  if (!Decisions && (!Screen() || !Window())) {
    u->Paralysed = 0;
    return 0;
  }
  TTurnDecisions real;
  TTurnDecisions& decide = Decisions ? *Decisions : real;

  // A copy, not a reference to the unit's position: it has to be read again after a walk, since
  // the drawing, the menus and the searches below all work from it.
  TPoint at = u->Cell();
  // Takes the scroll at the moment of the call: map column 10 with ScrollX 4 is view column 6. A
  // view cell kept across a scroll is out of date.
  const auto viewCell = [&](TPoint cell) { return TPoint{cell.X - ScrollX, cell.Y - ScrollY}; };
  const auto redraw = [&](int32_t frameMs) { DrawMap(frameMs, false, at.X, at.Y, false, true); };
  // A mark picture over a unit's cell, as the enemy turn draws its marks.
  const auto cellMark = [&](const char* name, TPoint view) {
    if (TBitmapX* screen = Screen())
      screen->DrawArchivePicture((view.X - 1) * kCellSize, (view.Y - 1) * kCellSize + 24, FindArchive(name), name,
                                 kMarkOpacity);
  };
  const auto cellNumber = [&](TPoint view, int32_t dx, int32_t digits, int32_t value) {
    TBitmapX* screen = Screen();
    if (screen && Num911Alpha)
      DrawFontNumber(*screen, *Num911Alpha, (view.X - 1) * kCellSize + dx, (view.Y - 1) * kCellSize - 14, digits,
                     value, false, false, 6, false, 0, 0, kPanelGlyphs);
  };

  ScrollToPoint(at, 0);
  // Comes after the scroll, because the ring is placed in view cells.
  FocusRing(viewCell(at).X, viewCell(at).Y, kPlayerRing);
  redraw(kTurnFrameMs);

  TBtnMenu& command = CommandMenu;
  // A paralysed unit keeps these two items, so its turn can still be ended by the player.
  command.Enabled[kEndItem] = true;
  command.Enabled[kSystemItem] = true;
  // Set while the unit has done nothing yet this turn: one more action or move follows.
  bool second = false;
  if (u->Paralysed) {
    command.Enabled[kSkillItem] = false;
    command.Enabled[kMoveItem] = false;
    cellMark("TagInParaDisp", viewCell(at));
    RepaintWindow();
    WaitOrClick(kParalysedNoticeMs);
    redraw(0);
  } else {
    second = true;
    ComputeMoveRange(at.X, at.Y);
    command.Enabled[kMoveItem] = HasOtherFreeTile(at.X, at.Y);
    // Lit when at least one weapon, the heal item or the detox item has a target from this cell.
    command.Enabled[kSkillItem] = FindAnyTargets(at.X, at.Y);
  }

  // One pass for each answer of the command menu. The first skill or move clears second and comes
  // back here; the next one leaves the loop. Looking around, the system menu and cancelled choices
  // come back without using anything up. Moving and then attacking, for example, takes two passes,
  // and the attack ends the turn.
  for (;;) {
    const TPoint v = viewCell(at);
    const int32_t choice = decide.Command(*this, v.X, v.Y);
    if (QuitRequested()) return 2;

    if (choice == -1) {
      // Looking around may scroll the map. The old scroll is put back so that the menu opens
      // around the unit again.
      const int32_t keptX = ScrollX;
      const int32_t keptY = ScrollY;
      decide.Look(*this, at.X, at.Y);
      ScrollX = keptX;
      ScrollY = keptY;
      if (QuitRequested()) return 2;
      redraw(kTurnFrameMs);
      continue;
    }

    if (choice == kSkillChosen) {
      int32_t kind = 0;
      int32_t entry = 0;
      int32_t code = -1;
      TPoint target{-1, -1};
      // Cancelling the target reopens the skill panel; cancelling the panel leaves this loop with
      // code -1 and goes back to the command menu.
      for (;;) {
        code = decide.Skill(*this, slot, kind, entry);
        if (QuitRequested()) return 2;
        if (code == -1) {
          WaitRelease(true, true, false);
          break;
        }
        TReachBlock* reach = &AttackReach;
        // For a weapon the code is its slot, which is also the number of its target list. For heal
        // and detox the code is an item number instead, and their searches fill list 0 only, so
        // the code must not be used as an index there.
        int32_t list = code;
        int32_t mode = 0;
        if (kind == 1 || kind == 2) {
          reach = kind == 1 ? &HealReach : &DetoxReach;
          list = 0;
          mode = 1;
        }
        target = TPoint{-1, -1};
        decide.ActionTarget(*this, at.X, at.Y, *reach, list, entry, mode, target);
        if (QuitRequested()) return 2;
        if (target.X != -1) {
          redraw(0);
          break;
        }
      }
      // A cancelled panel or a cell without a unit shows the command menu again, with no use, MP
      // or act spent.
      const int32_t t = code == -1 ? kNoUnit : UnitGrid.Get(target.X, target.Y, kNoUnit);
      TBattleUnit* tu = Unit(t);
      if (!tu) {
        redraw(0);
        continue;
      }
      // Switched off only once a target is certain, so a cancelled skill can be chosen again.
      command.Enabled[kSkillItem] = false;
      const TPoint tv = viewCell(tu->Cell());

      if (kind == 0) {
        const TCharaTable* chara = CharaOf(u->ClassId);
        // Battles count from 1 and the table from 0: battle 3, slot 1 reads Weapons[2][1]. The
        // checks keep both indexes inside the table.
        const int32_t weapon = chara && BattleNo >= 1 && BattleNo <= kBattles && code >= 0 && code < kWeaponSlots
                                   ? chara->Weapons[static_cast<size_t>(BattleNo - 1)][static_cast<size_t>(code)]
                                   : kNoWeapon;
        const int32_t mask = Attack(slot, t, weapon);
        if (code >= 0 && code < kWeaponSlots) {
          // Stops at 0, which the target search takes as a weapon that cannot be used.
          int32_t& uses = u->Uses[static_cast<size_t>(code)];
          uses = std::max(0, uses - 1);
        }
        const bool paralysed = View && View->ParalysedNow;
        const bool poisoned = View && View->PoisonedNow;
        // -1 means there is no number to show; a damage of 0 is still drawn.
        const int32_t damage = View ? View->LastDamage : -1;
        // Worked out again after the attack instead of using tv, so the marks follow the present
        // scroll and cell.
        const TPoint hit = viewCell(tu->Cell());
        if (paralysed) {
          cellMark("TagGotPara", hit);
          RepaintWindow();
        }
        if (damage != -1) {
          cellNumber(hit, 6, 3, damage);
          RepaintWindow();
        }
        // One pause serves all the marks together, and there is none when nothing was shown.
        if (damage != -1 || poisoned || paralysed) Wait(kNoticeMs, true);
        // A boss at 0 HP stays on the map in the later battles; the tick ends the battle.
        const bool boss = t == Boss;
        // In battle 1 a fallen boss explodes like other units, and the turn ends at once, without
        // the level-up picture or a second act.
        if (tu->HP <= 0 && (!boss || BattleNo == 1)) {
          ExplodeUnit(t, at.X, at.Y);
          if (boss) return 0;
        }
        redraw(0);
        // Any nonzero result of the attack shows the level-up picture over the acting unit.
        if (mask != 0) {
          PlaySound(SoundCtrl, "Decide1");
          const TPoint me = viewCell(at);
          if (TBitmapX* screen = Screen())
            screen->ShowArchivePicture((me.X - 1) * kCellSize - 76, (me.Y - 1) * kCellSize + 30, FindArchive("LvUp"),
                                       "LvUp", kLevelUpStyle, kLevelUpParam, kLevelUpWait, Window());
          redraw(0);
          Wait(kLevelUpPauseMs, true);
        }
      } else if (kind == 1) {
        // The sum is made in 64 bits so that it cannot overflow before the cap. With 70 of 100 HP
        // the sum is 130 and the unit ends at 100.
        tu->HP = static_cast<int32_t>(std::min<int64_t>(tu->MaxHP, int64_t{tu->HP} + kHealAmount));
        // Healing also lifts paralysis, which is why the heal search accepts a paralysed friend at
        // full HP.
        tu->Paralysed = 0;
        u->HealUses = std::max(0, u->HealUses - 1);
        // Heal and detox each cost 1 MP besides the use. At 0 MP none of the three searches finds
        // a target.
        u->MP = std::max(0, u->MP - 1);
        PlaySound(SoundCtrl, "STATUS1");
        cellMark("TagHealDisp", tv);
        cellNumber(tv, 12, 2, kHealAmount);
        RepaintWindow();
        Wait(kNoticeMs, true);
      } else {
        // Cures the poison whatever its value, but leaves paralysis alone.
        tu->Poison = 0;
        u->DetoxUses = std::max(0, u->DetoxUses - 1);
        u->MP = std::max(0, u->MP - 1);
        PlaySound(SoundCtrl, "STATUS1");
        cellMark("TagDetoxDisp", tv);
        RepaintWindow();
        Wait(kNoticeMs, true);
      }

      // The action may have changed which cells are occupied, so the range from the start of the
      // turn no longer holds.
      ComputeMoveRange(at.X, at.Y);
      command.Enabled[kMoveItem] = HasOtherFreeTile(at.X, at.Y);
      redraw(kTurnFrameMs);
      if (second) {
        second = false;
        continue;
      }
      break;
    }

    if (choice == kMoveChosen) {
      DrawMapMoveRange(at.X, at.Y, -1, -1, 0, 2, true);
      TPoint target{-1, -1};
      decide.MoveTarget(*this, at.X, at.Y, target);
      if (QuitRequested()) return 2;
      // A cancelled move leaves second and the Move item as they were.
      if (target.X == -1) {
        redraw(0);
        continue;
      }
      ScrollToPointMoveView(target, kWalkScrollFrameMs);
      // The loop only gives cells the search reached; a walk that cannot start leaves the
      // unit and its move where they were.
      if (!WalkPath(slot, target)) {
        redraw(0);
        continue;
      }
      at = u->Cell();
      if (second) {
        second = false;
        // The target lists belong to the cell the unit left, so they are rebuilt before the skill
        // panel can read them.
        command.Enabled[kSkillItem] = FindAnyTargets(at.X, at.Y);
        command.Enabled[kMoveItem] = false;
        continue;
      }
      break;
    }

    if (choice == kEndChosen) break;

    if (choice == kSystemChosen) {
      TBtnMenu& system = BattleSystemMenu;
      // Saving is offered only before the unit's first act. A paralysed unit cannot save either,
      // since second stays false for it.
      system.Enabled[kSaveItem] = second;
      system.Enabled[kLoadItem] = Host && Host->HasSaveData(-1);
      system.Enabled[kSettingsItem] = true;
      system.Enabled[kQuitItem] = true;
      const int32_t s = decide.System(*this, v.X, v.Y);
      if (QuitRequested()) return 2;
      TBitmapX* screen = Screen();
      // What the shell's menus draw over goes back when they are done.
      const auto keep = [&] { return screen ? screen->CopyRegion(screen->BoundsRect()) : nullptr; };
      const auto putBack = [&](const std::unique_ptr<TBitmapX>& copy, bool repaint) {
        if (screen && copy) screen->DrawBitmap(0, 0, *copy, 0);
        if (repaint) RepaintWindow();
      };
      if (s == kSaveChosen && Host) {
        const std::unique_ptr<TBitmapX> copy = keep();
        Host->SaveBattle();
        putBack(copy, true);
      } else if (s == kLoadChosen && Host) {
        const std::unique_ptr<TBitmapX> copy = keep();
        const int32_t picked = Host->RunLoadMenu();
        putBack(copy, false);
        // A negative pick means the load menu was left without a choice, and the turn goes on.
        if (picked >= 0) return 1;
      } else if (s == kSettingsChosen && Host) {
        const std::unique_ptr<TBitmapX> copy = keep();
        Host->RunSettingsMenu();
        putBack(copy, false);
      } else if (s == kQuitChosen && Host) {
        // Answer 0 is the first choice, the one that quits; other answers return to the command
        // menu.
        if (Host->RunChoice(kQuitQuestionY, true, kQuitPrompt, {kQuitYes.str(), kQuitNo.str()}) == 0) return 2;
      }
      if (QuitRequested()) return 2;
      continue;
    }
    // Any other result of the menu shows it again.
  }

  // Paralysis costs one turn: it is cleared here however the loop was left, while the returns for
  // load and quit keep it.
  u->Paralysed = 0;
  return 0;
}

}  // namespace kiro
