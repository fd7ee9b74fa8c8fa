// Touch areas and idle calls of stand figures: rectangles attached to a
// stand that call a Lua function when clicked, and functions called after a
// time without input, while the stand is fully visible. A record lives
// until its stand's layer is gone. Main thread only.
#pragma once

#include <string>
#include <vector>

struct frame_input_t;

struct touch_area_t {
    std::string label;                 // the Lua global called
    float x = 0, y = 0, w = 0, h = 0;  // pixels, scaled; centre relative to the stand
};

struct idle_entry_t {
    std::string function;  // the Lua global called
    double interval = 0;   // seconds
    double remaining = 0;
};

struct touch_record_t {
    std::string stand;
    std::vector<touch_area_t> areas;
    std::vector<idle_entry_t> idle_entries;
};
// In creation order.
std::vector<touch_record_t>& touch_records();

// The record of `name` (the default stand for an empty name), or null.
touch_record_t* FindTouchRecord(const char* name);
// Adds an area to the stand's record, made when absent. x and y below 1 in
// magnitude are fractions of 1280 and 720; all four are multiplied by the
// display scale.
void _stand_touch(const char* stand, const char* label, float x, float y, float w, float h);
// Adds a function called every `interval` seconds without input.
void _stand_free(const char* stand, const char* function, double interval);

// The frame's check: clicks on areas and idle counts, while no menu or
// backlog covers the scene. Records of stands that are gone are removed.
void UpdateTouchAreas(double dt, const frame_input_t& input);
