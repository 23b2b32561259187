// Where the tray menu opens, for a taskbar on each edge of the monitor: beside the icon, towards
// the middle of the monitor, never over the icon, whether the notification area tells where the
// icon is or not.
#include <gtest/gtest.h>

#include <optional>

#include "win32_tray_menu_position.hpp"

namespace {

using shell::win32::tray_menu_position;
using shell::win32::TrayMenuPosition;
using shell::win32::TrayScreen;

constexpr RECT monitor{0, 0, 1280, 800};
// The work area beside a 40-pixel taskbar on each edge.
constexpr RECT bar_bottom{0, 0, 1280, 760};
constexpr RECT bar_top{0, 40, 1280, 800};
constexpr RECT bar_right{0, 0, 1240, 800};
constexpr RECT bar_left{40, 0, 1280, 800};

constexpr UINT below = TPM_TOPALIGN;
constexpr UINT above = TPM_BOTTOMALIGN;

struct Case {
    const char* name;
    POINT cursor;
    RECT icon;  // where the icon is, or the rectangle expected in its place when none is given
    RECT work_area;
    UINT side;
    LONG anchor_y;
};

void expect_position(const Case& test, const TrayMenuPosition& position) {
    EXPECT_EQ(position.alignment & (TPM_TOPALIGN | TPM_VCENTERALIGN | TPM_BOTTOMALIGN), test.side)
        << test.name;
    EXPECT_EQ(position.alignment & (TPM_CENTERALIGN | TPM_RIGHTALIGN), TPM_LEFTALIGN) << test.name;
    EXPECT_NE(position.alignment & TPM_VERTICAL, 0u) << test.name;
    EXPECT_EQ(position.anchor.x, test.cursor.x) << test.name;
    EXPECT_EQ(position.anchor.y, test.anchor_y) << test.name;
    const RECT& excluded = position.excluded;
    EXPECT_TRUE(EqualRect(&excluded, &test.icon))
        << test.name << ": excluded " << excluded.left << "," << excluded.top << " "
        << excluded.right << "," << excluded.bottom;
}

TEST(Win32TrayMenuPosition, OpensBesideTheIconTheSystemNames) {
    const Case cases[] = {
        {"taskbar_bottom", {1200, 780}, {1188, 760, 1212, 800}, bar_bottom, above, 760},
        {"taskbar_top", {1200, 20}, {1188, 0, 1212, 40}, bar_top, below, 40},
        {"taskbar_right_icon_low", {1260, 700}, {1240, 688, 1280, 712}, bar_right, above, 688},
        {"taskbar_left_icon_high", {20, 100}, {0, 88, 40, 112}, bar_left, below, 112},
    };
    for (const Case& test : cases) {
        expect_position(test,
                        tray_menu_position(test.cursor, test.icon, {monitor, test.work_area, 16}));
    }
}

// A small icon's size around the cursor each way, and the taskbar's strip outside the work area.
TEST(Win32TrayMenuPosition, TakesTheIconAroundTheCursorWhenTheSystemNamesNone) {
    const Case cases[] = {
        {"taskbar_bottom", {1200, 780}, {1184, 760, 1216, 800}, bar_bottom, above, 760},
        {"taskbar_top", {1200, 20}, {1184, 0, 1216, 40}, bar_top, below, 40},
        {"taskbar_right", {1260, 700}, {1240, 684, 1280, 716}, bar_right, above, 684},
        {"taskbar_left", {20, 100}, {0, 84, 40, 116}, bar_left, below, 116},
        // A tray that reserves no strip: a panel without struts, a taskbar that hides itself.
        {"no_strip_top", {1240, 12}, {1224, -4, 1256, 28}, monitor, below, 28},
        {"no_strip_bottom", {1240, 788}, {1224, 772, 1256, 804}, monitor, above, 772},
    };
    for (const Case& test : cases) {
        const TrayScreen screen{monitor, test.work_area, 16};
        expect_position(test, tray_menu_position(test.cursor, std::nullopt, screen));
        // An empty rectangle tells no more than none.
        expect_position(test, tray_menu_position(test.cursor, RECT{}, screen));
    }
}

}  // namespace
