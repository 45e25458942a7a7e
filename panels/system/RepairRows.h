// What the registry repair and the disk cleanup report to the repair panel:
// one row of its list each.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// One row of the repair panel's list: what was treated and how it went.
struct RepairRow {
    std::string content;
    UINT state;  // string number of column 1
    bool failed; // a registry repair that could not be made in full
};
using RepairRowSink = std::function<void(const RepairRow&)>;
