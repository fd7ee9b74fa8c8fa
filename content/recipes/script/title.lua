-- The sample title's script. "top" builds the title from the sample files
-- and runs it; once the title has ended the sample scene plays, or the
-- sample cave at "dungeon" (its deeper floors at "floor"), whose lord's fall
-- plays the ending scene of "trial" and whose other ways out lead to the
-- camp, or the camp itself. "pick" is the label of the title's buttons,
-- whose result the title set in "Result": 1 start, 2 load, 3 gallery (the
-- part menu of the ending), 4 dungeon, 5 effect test, 6 camp; "_mecall"
-- answers a pick in that menu: the title ends and the part picked plays
-- (the cave lord's closing lines or the departure's page, each with the
-- staff roll), after which the title returns.
--
-- A label called by the title returns to it; the title then takes its input
-- back (ActiveMouse) and "top" goes on where it was, so each label keeps its
-- own step.

local function build()
  LoadTitleScranbleData("title_code")
  LoadTitleNameData("title_names")
  LoadTitleBalloonData("title_balloons")
  LoadTitlePageData("title_pages")
  LoadTitleFlagData(99)
  print("title: seen opening " .. tostring(CheckFlag("opening")) .. " ending "
        .. tostring(CheckFlag("ending")))
  InitTitle()
  BeginAddTitleItem()
  _AddTitleItem("title_items", -1, "title_anim")
  EndAddTitleItem()
  -- Fireflies drift over the title: speed 1, size 2, twenty a second (rate
  -- 2), the area filled before the first frame.
  _SceneSetInfo(1, 1, 2, 2, "firefly")
  _SceneExec(true)
  _ExecTitle()
end

-- What the camp shows the first time it opens: belongings with a scroll of
-- each kind (appraisal, append, modifier, transfer) and a blade to appraise,
-- a storage two entries short of its limit, and a delivery box that the
-- storage cannot take whole.
local camp_stocked = false
local function stock_camp()
  if camp_stocked then return end
  camp_stocked = true
  local function add(id, stack, flags, to)
    return _DAT_MakeItem(id, stack, 0, flags) and to()
  end
  add(0x020000B1, 2, 0x10, DAT_AddItem)  -- appraisal scrolls
  add(0x020000B3, 1, 0x10, DAT_AddItem)  -- an append scroll
  add(0x020000B4, 1, 0x10, DAT_AddItem)  -- a scroll of +3
  add(0x020000B6, 1, 0x10, DAT_AddItem)  -- a transfer scroll
  add(0x02000011, 1, 0x08, DAT_AddItem)  -- a rusty blade, not yet known
  add(0x02000101, 3, 0x10, DAT_AddItem)  -- herbs
  add(0x02000021, 1, 0x10, DAT_AddItem)  -- a cloak, for a shortcut slot
  while DAT_GetStorageCount() < DAT_GetStorageLimit() - 2 do
    if not add(0x02000001, 1, 0x10, DAT_AddStorage) then break end  -- wooden swords
  end
  for _, id in ipairs({0x02000101, 0x02000001, 0x02000001, 0x02000001}) do
    add(id, 2, 0x10, DAT_AddDelivery)
  end
end

-- What the belongings hold the first time the cave starts, for the menus
-- over the battle: two herbs to heal with, stones to throw or put down, and
-- a ring that binds its wearer and completes a set of one.
local dungeon_stocked = false
local function stock_dungeon()
  if dungeon_stocked then return end
  dungeon_stocked = true
  if _DAT_MakeItem(0x02000101, 2, 0, 0x10) then DAT_AddItem() end
  if _DAT_MakeItem(0x02000102, 3, 0, 0x10) then DAT_AddItem() end
  if _DAT_MakeItem(0x02000031, 1, 0, 0x10) then DAT_AddItem() end
end

local function back_to_title()
  ActiveMouse()
  return "r", "", ""
end

-- The cave: three floors going down (btFloor 1 to 3, numbered below 1000 as
-- the floors of a game of mode 0 are, so the diagnostic jump "<n>f" reaches
-- them), the last one the cave lord's room. Its stairs and the diagnostic
-- floor words leave a floor with result 4 and the way on: the next floor,
-- or one floor skipped.
local FIRST_FLOOR = 1
local CAVE_LORD = 0x01000130
local CAVE_RAT = 0x01000104
local STAIRS = 0x01000194
-- The capturable imp, one of which the second floor lays beside the party.
local CAVE_IMP = 0x01000160
local IMP_FLOOR = 2
local LEAVE_FLOOR = 4
-- The battle's result when the party fell.
local PARTY_FELL = 3
local NEXT_FLOOR, SKIP_FLOOR = 0x80000001, 0x80000002
local BOSS_FLOOR = 3
-- No cell: the placement chooses one.
local ANY_CELL = -2147483648

-- The current floor's record id and its type (the progress values the floor
-- change keeps in integer variables 7 and 6).
local function current_floor()
  return DAT_GetSigned(7)
end
local function on_boss_floor()
  return math.floor((DAT_GetSigned(6) % 0x100000000) / 0x10000) % 0x100 == BOSS_FLOOR
end

-- The party enters the cave: the hero with the fox and the slime going
-- along, on its first floor. A fresh game data has no game seeds yet
-- (integer variables 8 to 11), and without them every floor would be laid
-- out alike: the expedition draws them first.
local function enter_cave()
  if DAT_GetSigned(8) == 0 and DAT_GetSigned(9) == 0 and DAT_GetSigned(10) == 0
     and DAT_GetSigned(11) == 0 then
    BTL_ResetGameData()
  end
  stock_dungeon()
  BTL_EnterPlayer(0x01000001)
  for _, id in ipairs({0x01000002, 0x01000101}) do
    local valet = BTL_AddValet(id)
    BTL_SetValetActive(valet, true)
  end
  local dungeon = _BTL_InitFloor(FIRST_FLOOR, 0, 1, false)
  print("dungeon: entered " .. string.format("0x%08x", dungeon))
end

-- A battle on the current floor, the party on it, its contents laid, shown
-- and ready to run. _BTL_SetPlayer stands the hero at the centre of a room,
-- facing south, and the two beside him.
local function lay_floor()
  local floor = current_floor()
  local boss = on_boss_floor()
  cave_lord_fell = false
  _BTL_Initialize(false)
  local loaded = _BTL_LoadStratum(false)
  -- The cave rat's model is read before the rats come in.
  BTL_PreLoad(CAVE_RAT)
  print("dungeon: " .. _BTL_GetFloorName(floor) .. " " .. floor .. " loaded " .. tostring(loaded))
  print("dungeon: drop tables " .. BTL_GetDropInfName() .. ", floor no "
        .. _BTL_GetFloorNo(floor))
  local placed = _BTL_SetPlayer(0x80000000, 0x80000000, -1)
  print("dungeon: party placed " .. tostring(placed) .. ", player "
        .. string.format("0x%08x", BTL_GetActivePlayer()))
  print("dungeon: player cell " .. BTL_GetPlayerX() .. ", " .. BTL_GetPlayerZ()
        .. " facing " .. BTL_GetPlayerDir())
  -- The floor's contents: its enemies (the floor's own count), traps and
  -- items; on the last floor the cave lord (a boss: flag bit 0) among them.
  local enemies = _BTL_AddInitialEnemy(0, -2147483648)
  local traps = _BTL_AddInitialTrap(false, 0)
  local items = BTL_AddInitialItem()
  print("dungeon: enemies " .. tostring(enemies) .. ", traps " .. tostring(traps)
        .. ", items " .. tostring(items))
  if boss then
    local lord = _BTL_AddAnyUnit(ANY_CELL, ANY_CELL, CAVE_LORD, 4, 3, 1, 0, 0)
    print("dungeon: the cave lord " .. string.format("0x%08x", lord))
  elseif floor == IMP_FLOOR then
    -- An imp to capture, in sight two cells from the hero in the party's
    -- room: the floor's own imps may wander far from the party.
    local x, z = BTL_GetPlayerX(), BTL_GetPlayerZ()
    local imp = 0
    for _, offset in ipairs({{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {ANY_CELL, ANY_CELL}}) do
      local ix, iz = offset[1], offset[2]
      if ix ~= ANY_CELL then ix, iz = x + ix, z + iz end
      imp = _BTL_AddAnyUnit(ix, iz, CAVE_IMP, 4, 2, 0, 0, 0)
      if imp ~= 0 then break end
    end
    print("dungeon: the imp " .. string.format("0x%08x", imp))
  end
  print("dungeon: enemy count " .. BTL_GetEnemyCount())
  -- A reward in the middle of the first room, the skills the companions
  -- opened, and the camera turned to the hero.
  local reward = _BTL_AddRewardItem(-2147483648, -2147483648, 4, 0)
  BTL_AddedSummons()
  print("dungeon: reward " .. tostring(reward) .. ", look " .. tostring(_BTL_LookPlayer(0)))
  -- The operation table, which the scenario's overlay fades in over the
  -- cave for half a second whenever it draws over the battle.
  _BTL_SetOperationGuide(true, 0.55, 0.5)
  print("dungeon: turn key " .. tostring(_BTL_GetInputKeyText(1006, 2, true, false))
        .. ", guide " .. tostring(BTL_IsOperationGuide()))
  if boss then
    -- The lord's fall clears its room; the clearing ends the battle.
    BTL_FinishAsSoonAsPossible()
  else
    -- The stairs down: an exit whose destination 0x80000001 (as a signed
    -- number) is the latest value once the party takes them. On the first
    -- floor they lie in sight, two cells east of the hero; deeper down the
    -- placement lays them away from the party's room.
    local x, z = ANY_CELL, ANY_CELL
    if floor == FIRST_FLOOR then x, z = BTL_GetPlayerX() + 2, BTL_GetPlayerZ() end
    local stairs = _BTL_AddAnyUnit(x, z, STAIRS, 0, -2147483647, 1, 0, 0)
    print("dungeon: stairs " .. string.format("0x%08x", stairs))
  end
  -- Once every enemy is down the battle raises "win_event".
  _BTL_ReserveWinEvent()
  _BTL_SetActive(true, false)
  BTL_SetVisible(true)
end

-- A floor's first step: after a load the battle the save held stands
-- rebuilt already (load_init) and is only shown; otherwise the floor is
-- laid, after the party's entry when the cave begins.
local function open_floor(entering)
  return function()
    if battle_restored then
      battle_restored = false
      print("dungeon: restored, player " .. string.format("0x%08x", BTL_GetActivePlayer()))
      _BTL_SetActive(true, false)
      BTL_SetVisible(true)
      return
    end
    if entering then enter_cave() end
    lay_floor()
  end
end

local function run_floor()
  _BTL_Run()
end

-- The battle of a floor has ended. The cave lord's fall plays the ending;
-- the stairs (or a floor word) lead to the next floor; any other way out
-- (an escape, a defeat, no floor below) brings the party to the camp with
-- what it carries, a fallen party recovered.
local function leave_floor()
  local result = BTL_GetLatestResult()
  local value = BTL_GetLatestValue() % 0x100000000
  print("dungeon: left with result " .. result .. ", " .. string.format("0x%08x", value))
  local lord_fell = cave_lord_fell
  cave_lord_fell = false
  -- The operation table belongs to the floor: it fades out as the party
  -- leaves it (the next floor shows its own).
  _BTL_SetOperationGuide(false, 0, 0.5)
  _BTL_Release()
  if lord_fell then
    print("dungeon: the cave lord fell")
    return "e", "trial", "ending"
  end
  if result == LEAVE_FLOOR and (value == NEXT_FLOOR or value == SKIP_FLOOR) then
    local down = _BTL_NextFloor(false, false, false, false)
    if down and value == SKIP_FLOOR then _BTL_NextFloor(false, false, false, false) end
    if down then
      print("dungeon: down to " .. current_floor())
      return "j", "", "floor"
    end
  end
  if result == PARTY_FELL then
    -- A fallen party comes to its senses at the camp with its HP, MP and
    -- companions' states afresh, and keeps the experience it had reached.
    _BTL_ResetStatus(false)
    print("dungeon: the party fell and recovers")
  end
  print("dungeon: out of the cave")
  return "j", "", "camp"
end

-- The game data's variable that marks the barn's first opening (saves
-- carry it, so a loaded game does not get the first pool again).
local BARN_OPENED = 41

title_steps = {
  top = {
    build,
    -- The title has ended: "start", "dungeon", "effect test" or "camp" was
    -- picked. The fireflies belong to the title and go with it.
    function()
      _SceneRelease()
      if camp_picked then
        camp_picked = false
        stock_camp()
        return "j", "", "camp"
      end
      if dungeon_picked then
        dungeon_picked = false
        return "j", "", "dungeon"
      end
      if efftest_picked then
        efftest_picked = false
        return "j", "", "efftest"
      end
      if gallery_part then
        local part = gallery_part
        gallery_part = nil
        return "e", "trial", part == 0 and "gallery_ending" or "gallery_epilogue"
      end
      return "e", "trial", "scene"
    end,
  },
  -- The cave from its first floor: the party enters, the floor is laid and
  -- run until the battle hands control back.
  dungeon = {open_floor(true), run_floor, leave_floor},
  -- The next floor down, entered by the stairs.
  floor = {open_floor(false), run_floor, leave_floor},
  -- A unit of the battle was defeated ("kill") or seized ("seize"): the
  -- battle sets "BtlParam" to the unit's btUnit id and "BtlResult" to what
  -- the leaving reports before it calls the label, then goes on.
  kill = {
    function()
      print("dungeon: kill " .. string.format("0x%08x", GetVar("BtlParam")) .. " result "
            .. GetVar("BtlResult"))
      if GetVar("BtlParam") == CAVE_LORD then cave_lord_fell = true end
      return "r", "", ""
    end,
  },
  seize = {
    function()
      print("dungeon: seize " .. string.format("0x%08x", GetVar("BtlParam")) .. " result "
            .. GetVar("BtlResult"))
      return "r", "", ""
    end,
  },
  -- The effect test over the sample field: the player walks with the keys,
  -- the pad or the mouse; sparks (164) ring it, a thunder ball (36)
  -- crackles beside it and a pop-up "0" (704) rises over it. The scene
  -- takes the top until the player leaves it (right click, Escape or the
  -- pad's second button), which sets "Result" to 1; the title then opens
  -- again.
  efftest = {
    function()
      SetVar("Result", EFFRSL_NONE)
      print("efftest: created " .. tostring(EFFTEST_Create("map\\sample", "player")))
      print("efftest: begun " .. tostring(EFFTEST_Begin()))
      _EFFTEST_StartEffect(164, 0, 3, 0, 4, false)
      _EFFTEST_StartEffect(36, 14, 4, 0, 1, false)
      _EFFTEST_StartEffect(704, 0, 8, 0, 1, false)
      -- A strong healing spirals up on the player's left.
      _EFFTEST_StartEffect(520, -7, 0, 0, 2, false)
      -- An explosion blooms far behind the player on the left.
      _EFFTEST_StartEffect(264, -16, 0, 12, 3, false)
      -- A cut-in sweeps over the screen, its swordsman between light bands.
      _EFFTEST_StartEffect(557, 0, 0, 0, 1, false)
      -- An upper-cut pillar rises behind the player on the right.
      _EFFTEST_StartEffect(43, 8, 0, 14, 2, false)
      -- A violet poison cloud wells up in front of the player on the left.
      _EFFTEST_StartEffect(34, -10, 0, -5, 6, false)
      -- An ember bomb bursts into fire columns and meteors far behind the player.
      _EFFTEST_StartEffect(211, 0, 0, 36, 1, false)
      -- A glowing trap circle lies on the floor on the player's right.
      _EFFTEST_StartEffect(710, 10, 0, -10, 3, false)
      -- A thunder grid strikes its diamond of cells far behind the player.
      _EFFTEST_StartEffect(51, 0, 0, 60, 1, false)
      -- An iceberg rises far behind the player on the left.
      _EFFTEST_StartEffect(425, -24, 0, 44, 0.5, false)
      -- A row of ice needles shoots out of the floor in front of the player on the right.
      _EFFTEST_StartEffect(190, 12, 0, -12, 10, false)
      -- A spear rises behind a point far on the right and is thrown onto the floor.
      _EFFTEST_StartEffect(436, 22, 0, 30, 1, false, 22, 0, 44, 0, 0, 0, 0)
      -- A fireball flies across the far right and bursts into five fires.
      _EFFTEST_StartEffect(672, 18, 2, -4, 1, false, 30, 0, 2, 0, 1, 0.5, 0)
      -- A tempest's tornado whirls up far behind the player on the right.
      _EFFTEST_StartEffect(427, 24, 0, 40, 0.5, false)
      -- Grey capture rings turn on the floor near the front, far on the player's left.
      _EFFTEST_StartEffect(604, -26, 0, -18, 4, false)
    end,
    function()
      print("efftest: result " .. GetVar("Result"))
      EFFTEST_Release()
      return "j", "", "top"
    end,
  },
  pick = {
    function()
      local result = GetVar("Result")
      print("title: pick " .. result)
      if result == 1 then
        ExitTitle()
      elseif result == 2 then
        _LoadMenu()
      elseif result == 3 then
        _MeMenu(1, "Ending", "Epilogue", nil, nil, nil, nil, nil, nil)
      elseif result == 4 then
        dungeon_picked = true
        ExitTitle()
      elseif result == 5 then
        efftest_picked = true
        ExitTitle()
      elseif result == 6 then
        -- The camp runs at the script's top, not inside this call, so that
        -- its save point can be set and a camp save loads back into it.
        camp_picked = true
        ExitTitle()
      end
      return back_to_title()
    end,
  },
  -- The camp after the title's "camp" (stocked the first time it opens) or
  -- after the cave was left, the title ended. A choice asks which facility
  -- opens: the camp proper, the village shop (shop 1 with storage
  -- expansions up to the third), the exchange (exchange 1), the storage,
  -- the delivery counter, the barn with its background "bg01" (the fox
  -- spirit joins the party there if it has not yet, and the first opening
  -- adds 100 to the party's youkon pool; on leaving, the pool is logged) or
  -- the refinery, the keys 1 to 7 picking them;
  -- "もどる" (8) builds the title again. The camp keeps this label advancing
  -- beneath it, so it waits here for the camp's "Result" (-1 until the camp
  -- has ended). After the camp proper a "Result" of 1 opens the save menu
  -- and 2 the load menu; then the choice asks again. Saving is offered in
  -- the camp proper (system flag 1).
  camp = {
    function()
      for key, text in ipairs({"キャンプ", "お店", "交換所", "倉庫", "受け渡し", "厩舎", "精錬所",
                               "もどる"}) do
        _param("&+" .. key .. text, key, "")
      end
      _select(2, false, 0, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil,
              nil, nil)
    end,
    function()
      local choice = GetVar("Result")
      print("camp: choice " .. choice)
      camp_choice = choice
      SetVar("Result", -1)
      local opened
      if choice == 0 then
        _SetSystemFlag(1, true)
        opened = _DAT_Camp(1)
      elseif choice == 1 then
        opened = _DAT_Camp(2, {1, -3})
      elseif choice == 2 then
        opened = _DAT_Camp(6, 1)
      elseif choice >= 3 and choice <= 5 then
        -- The storage, the delivery counter and the barn leave "Result" as
        -- it is, and the script waits beneath them: a 0 set now reads as
        -- their end.
        SetVar("Result", 0)
        if choice == 5 then
          if not BTL_IsValetExist(0x01000002) then
            BTL_AddValet(0x01000002)
            BTL_AddValetYouriki(0x01000002, 20)
          end
          -- The cave brings the fox along before the barn first opens, so
          -- the pool's 100 comes with the first opening, not with the fox.
          if DAT_GetSigned(BARN_OPENED) == 0 then
            DAT_SetSigned(BARN_OPENED, 1)
            BTL_AddYoukon(100)
          end
          opened = _DAT_Camp(7, "bg01")
        else
          opened = _DAT_Camp(choice + 1)
        end
      elseif choice == 6 then
        opened = _DAT_Camp(3)
      else
        return "j", "", "top"
      end
      print("camp: opened " .. tostring(opened))
    end,
    function()
      local result = GetVar("Result")
      if result == -1 then
        title_step.camp = title_step.camp - 1
        return
      end
      print("camp: result " .. result)
      if camp_choice == 5 then print("camp: youkon pool " .. BTL_GetYoukon()) end
      if camp_choice == 0 and result == 1 then
        -- The save point: a camp save resumes at "camp_saved".
        _save("キャンプ", "camp_saved", false)
        print("camp: save menu " .. tostring(_SaveMenu(false)))
      elseif camp_choice == 0 and result == 2 then
        print("camp: load menu " .. tostring(_LoadMenu()))
      end
      title_step.camp = 1
    end,
  },
  -- A loaded camp save: the camp opens again.
  camp_saved = {
    function()
      print("camp: resumed")
      return "j", "", "camp"
    end,
  },
  -- The battle's script events: each prints what it carries ("BtlArg0",
  -- "BtlArg1") and returns, which hands the floor back to the battle (a
  -- label left without returning would keep the script on it).
  win_event = {
    function()
      print("dungeon: win_event")
      -- The last floor is cleared only once its lord has fallen.
      if on_boss_floor() then cave_lord_fell = true end
      return "r", "", ""
    end,
  },
  youkon = {
    function()
      print("dungeon: youkon " .. GetVar("BtlArg1"))
      return "r", "", ""
    end,
  },
  kotodama = {
    function()
      print("dungeon: kotodama " .. GetVar("BtlArg0") .. " " .. GetVar("BtlArg1"))
      return "r", "", ""
    end,
  },
  capture = {
    function()
      print("dungeon: capture " .. GetVar("BtlArg0"))
      return "r", "", ""
    end,
  },
  _mecall = {
    function()
      print("title: mecall " .. GetVar("Result"))
      gallery_part = GetVar("Result")
      ExitTitle()
      return back_to_title()
    end,
  },
}

title_step = {}

function _title_jump_(label)
  print("title: " .. label)
  title_step[label] = 1
end

function _title_loop_(label)
  local steps = title_steps[label]
  local at = title_step[label] or 1
  local step = steps and steps[at]
  if step == nil then return nil end
  title_step[label] = at + 1
  return step()
end

function _title_exist_(label)
  return title_steps[label] ~= nil
end
