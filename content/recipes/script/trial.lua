-- The entry script of the sample content. The start-up runs it at the label
-- "top", which opens the title (the script "title"); the title's "start"
-- plays the short scene at "scene". A loaded save goes on at "departure";
-- after its page the staff roll plays, then the title returns. The fall of
-- the cave's lord plays "ending": Fa's closing lines, then the staff roll. "restart",
-- the label a return to the title enters, opens the title again.
--
-- The scenario player calls the loop function whenever it waits for nothing
-- (no page to be read, no choice, no timed wait); each call plays the next
-- step of the current label. A step ends where the player starts to wait:
-- at the end of a page or at a choice. A step may return a jump.

-- A choice between two ways, picked by click or by the keys 1 and 2; the
-- answer's "Code" is 10 or 20.
local function choice(id, first, second)
  _param("&+1" .. first, 10, "")
  _param("&+2" .. second, 20, "")
  _select(id, false, 0, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil,
          nil, nil)
end

-- Fa's line: her name plate and face, the voice when one is given, the text
-- and the end of the page.
local function line(page, text, voice)
  _name("ファナ")
  _face("fa01")
  if voice and _playvoice(voice, false) then
    print(string.format("trial: voice %s %.2f s", voice, _getvoicetime(voice)))
  end
  _text(text)
  _page(page, 0, true)
end

-- The page after the choice, whichever way was taken, and the save point,
-- which a loaded save resumes at "departure".
local function onward()
  _stand("s_fa02", 5, 0, 0)
  line(3, "「いっしょに、いこう。」", "Fa00003")
end

local function save_point()
  _save("ファナと出発", "departure", false)
  return "j", "", "departure"
end

-- The staff roll, marking the ending seen for the title's gallery. The roll
-- scrolls on the music's clock from its start: the music begins again with
-- it.
local function staff_roll()
  _SetMemory("ending")
  _stopmusic()
  _playmusic(1, 0, 100)
  if not _BeginStaffroll("staffroll", false) then print("trial: no staff roll") end
end

local function back_to_title()
  return "e", "title", "top"
end

local function branch(way)
  return function()
    print("trial: branch " .. way)
    onward()
  end
end

-- The departure's page: the two set out on the hill road.
local function departure_page()
  _layer("..\\bg01", "", 255, 0, 0, 0, -1, -1, -1)
  _stand("s_fa02", 5, 0, 0)
  line(4, "ふたりは、丘の道を歩きだした。")
end

-- Fa's closing lines after the cave lord's fall, over the evening hill.
local function closing_lines()
  _playmusic(1, 0, 100)
  _layer("..\\bg01", "", 255, 0, 0, 0, -1, -1, -1)
  _stand("s_fa02", 5, 0, 0)
  line(5, "「やったね！　ほらあなの主を、たおしたよ。」")
end

local function closing_lines_end()
  _stand("s_fa01", 5, 0, 0)
  line(6, "「みんな、おつかれさま。\nさあ、村へ帰ろう。」")
end

trial_steps = {
  top = {
    function()
      return "e", "title", "top"
    end,
  },
  scene = {
    function()
      -- The title's gallery remembers the scene as seen.
      _SetMemory("opening")
      -- Saves are allowed; the scene's first save point has no label, so a
      -- save on any page of it loads back to that page.
      _SetSystemFlag(1, true)
      _save("夕暮れの丘", nil, false)
      _playmusic(1, 0, 100)
      _layer("..\\bg01", "", 255, 0, 0, 0, -1, -1, -1)
      _stand("s_fa01", 5, 0, 0)
      line(1, "「こんにちは。」\n夕暮れの丘に、ファナが立っている。", "Fa00001")
    end,
    function()
      line(2, "「ここは、どこかな。」\nこの道は、森と町に分かれている。")
    end,
    function()
      _text("どちらへ行く？")
      choice(1, "森へ", "町へ")
    end,
    function()
      print("trial: Result " .. GetVar("Result") .. " Code " .. GetVar("Code"))
      -- The way taken is a variable of the game data: saves carry it.
      DAT_SetSigned(20, GetVar("Code"))
      _branch(GetVar("Result"), "forest", "town", "", "", "", "", "", "", "", "", "", "", "", "",
              "", "")
    end,
  },
  forest = {branch("forest"), save_point},
  town = {branch("town"), save_point},
  -- A return to the title.
  restart = {
    function()
      return "e", "title", "top"
    end,
  },
  departure = {
    function()
      print("trial: the way kept " .. DAT_GetSigned(20))
      departure_page()
    end,
    staff_roll,
    -- The staff roll has ended.
    back_to_title,
  },
  -- The cave lord has fallen: Fa's closing lines over the evening hill, the
  -- game's ending flag (integer variable 40, which saves carry), then the
  -- staff roll and the title.
  ending = {
    function()
      DAT_SetSigned(40, 1)
      closing_lines()
    end,
    closing_lines_end,
    staff_roll,
    back_to_title,
  },
  -- The title's gallery: a part of the ending seen before, with the staff
  -- roll, then the title again. They change no game data.
  gallery_ending = {
    function()
      print("trial: gallery ending")
      closing_lines()
    end,
    closing_lines_end,
    staff_roll,
    back_to_title,
  },
  gallery_epilogue = {
    function()
      print("trial: gallery epilogue")
      departure_page()
    end,
    staff_roll,
    back_to_title,
  },
}


function _trial_jump_(label)
  print("trial: " .. label)
  trial_step = 1
  if label == "top" and not party_shown then
    party_shown = true
    party()
  end
end

function _trial_loop_(label)
  local steps = trial_steps[label]
  local step = steps and steps[trial_step]
  if step == nil then return nil end
  trial_step = trial_step + 1
  return step()
end

function _trial_exist_(label)
  return trial_steps[label] ~= nil
end

-- The party and its items in the game data, before and after the reset of
-- a new game.
-- The selected item's name without its colour tag, as the log shows it.
local function plain_name()
  return _remove_no_print_char(_DAT_GetSelectItemShortName(), false)
end

function party()
  local hero = 0x01000001
  BTL_EnterPlayer(hero)
  BTL_NextActivePlayer()
  BTL_SetPlayerExp(70)
  BTL_SetYoukon(12)
  print("party: player " .. BTL_GetActivePlayer() .. " level " .. BTL_GetPlayerLevel()
        .. " exp " .. BTL_GetPlayerExp() .. " youkon " .. BTL_GetYoukon())
  _DAT_MakeItem(0x02000101, 3, 0, 0x10)  -- three herbs
  DAT_AddItem()
  _DAT_MakeItem(0x02000001, 1, 2, 0x10)  -- a sword +2
  DAT_AddItem()
  print("items: can equip " .. DAT_CanEquip(hero) .. ", equipped " .. tostring(DAT_Equip(hero)))
  print("items: " .. plain_name() .. " worn by " .. DAT_GetSelectItemOwner())
  DAT_SelectItem(1)
  DAT_AddStorage()
  print("items: " .. plain_name() .. " stored; bag " .. _DAT_GetItemCount(3)
        .. " storage " .. DAT_GetStorageCount())
  -- The slime joins as a valet and goes along.
  local slime = 0x01000101
  local valet, joined = BTL_AddValet(slime)
  print("valets: " .. valet .. " joined " .. tostring(joined) .. ", goes along "
        .. tostring(BTL_SetValetActive(valet, true)) .. ", valets " .. #BTL_GetValets()
        .. ", level " .. BTL_GetValetLevel(slime))
  BTL_ResetGameData()
  _InitVar(true)
  print("party: after the reset: present " .. tostring(BTL_IsExistPlayer(hero))
        .. " level " .. BTL_GetPlayerLevel() .. " youkon " .. BTL_GetYoukon()
        .. " bag " .. _DAT_GetItemCount(3) .. " storage " .. DAT_GetStorageCount())
  print("valets: after the reset " .. #BTL_GetValets())
end
