/*
 * Turns the dialog unit U into pixel rectangles for the settings dialog. pelMswConfigFrame fixes
 * the main window, the tab control and OK/cancel. pelMswConfigInsetLayout makes a cursor over an
 * area, and each place helper reads that cursor's indent and row and then moves the row down. A
 * page calls its helpers top to bottom on one layout, and the cursor is the only state they share.
 */
#include "framework/config/layout.h"

namespace {

// Sizes the helpers share.
int32_t buttonWidth(int32_t unit) { return pelMswConfigScale(unit, 54); }
int32_t editHeight(int32_t unit) { return pelMswConfigScale(unit, 14); }
int32_t margin(int32_t unit) { return pelMswConfigScale(unit, 4); }

// left and top give the cursor's position and right the area's right edge, all in the parent's
// client coordinates.
int32_t left(const PEL_MSW_CONFIG_LAYOUT& layout) { return layout.x + layout.indent; }
int32_t top(const PEL_MSW_CONFIG_LAYOUT& layout) { return layout.y + layout.row; }
int32_t right(const PEL_MSW_CONFIG_LAYOUT& layout) { return layout.x + layout.width; }

// A control from the current position to the area's right edge; advances the row.
PEL_MSW_CONFIG_RECT fullRow(PEL_MSW_CONFIG_LAYOUT* layout, int32_t height, int32_t advance) {
    const PEL_MSW_CONFIG_RECT rect{left(*layout), top(*layout), right(*layout) - left(*layout),
                                   height};
    layout->row += advance;
    return rect;
}

}  // namespace

// Multiplies before dividing so the fraction is kept: U = 15 with 54 eighths gives 810 / 8 = 101.
int32_t pelMswConfigScale(int32_t unit, int32_t eighths) { return eighths * unit / 8; }

PEL_MSW_CONFIG_FRAME pelMswConfigFrame(int32_t unit) {
    PEL_MSW_CONFIG_FRAME frame{};
    const int32_t m = margin(unit);
    const int32_t button = buttonWidth(unit);
    // At U = 16 the client is 480 by 480 and the tab control is {8, 8, 464, 424}, which leaves a
    // margin, a 2U button row and another margin below it.
    frame.clientWidth = 30 * unit;
    frame.clientHeight = 30 * unit;
    frame.tab = {m, m, frame.clientWidth - 2 * m, frame.clientHeight - 3 * m - 2 * unit};
    const int32_t buttonY = frame.clientHeight - m - 2 * unit;
    // OK sits one margin left of cancel: at U = 16 OK runs from 248 to 356 and cancel from 364 to
    // 472.
    frame.ok = {frame.clientWidth - 2 * button - 2 * m, buttonY, button, 2 * unit};
    frame.cancel = {frame.clientWidth - m - button, buttonY, button, 2 * unit};
    return frame;
}

PEL_MSW_CONFIG_LAYOUT pelMswConfigInsetLayout(int32_t unit, const PEL_MSW_CONFIG_RECT& area) {
    const int32_t m = margin(unit);
    // Fields go in struct order: unit, x, y, width, height, then indent and row at 0.
    return {unit, area.x + m, area.y + m, area.width - 2 * m, area.height - 2 * m, 0, 0};
}

PEL_MSW_CONFIG_RECT pelMswConfigPlaceLabel(PEL_MSW_CONFIG_LAYOUT* layout, int32_t lines) {
    return fullRow(layout, lines * layout->unit, lines * layout->unit);
}

PEL_MSW_CONFIG_RECT pelMswConfigPlaceEdit(PEL_MSW_CONFIG_LAYOUT* layout) {
    const int32_t height = editHeight(layout->unit);
    return fullRow(layout, height, height);
}

PEL_MSW_CONFIG_RECT pelMswConfigPlaceCombo(PEL_MSW_CONFIG_LAYOUT* layout) {
    return fullRow(layout, pelMswConfigScale(layout->unit, 98), 2 * layout->unit);
}

PEL_MSW_CONFIG_RECT pelMswConfigPlaceCheck(PEL_MSW_CONFIG_LAYOUT* layout) {
    return fullRow(layout, layout->unit, layout->unit);
}

PEL_MSW_CONFIG_RECT pelMswConfigPlaceButton(PEL_MSW_CONFIG_LAYOUT* layout) {
    const int32_t width = pelMswConfigScale(layout->unit, 86);
    const PEL_MSW_CONFIG_RECT rect{right(*layout) - width, top(*layout), width, 2 * layout->unit};
    layout->row += 2 * layout->unit;
    return rect;
}

PEL_MSW_CONFIG_EDIT_BUTTON pelMswConfigPlaceEditButton(PEL_MSW_CONFIG_LAYOUT* layout) {
    const int32_t unit = layout->unit;
    PEL_MSW_CONFIG_EDIT_BUTTON placed{};
    placed.edit = {left(*layout), top(*layout),
                   right(*layout) - pelMswConfigScale(unit, 40) - left(*layout), editHeight(unit)};
    // The edit stops 40U/8 short of the edge and the 38U/8 button takes the rest but 2U/8. The
    // button's top is 2U above the edit's bottom, so at U = 16 it starts 4 pixels above the row.
    const int32_t buttonW = pelMswConfigScale(unit, 38);
    placed.button = {right(*layout) - buttonW, placed.edit.y + placed.edit.height - 2 * unit,
                     buttonW, 2 * unit};
    layout->row += 2 * unit;
    return placed;
}

PEL_MSW_CONFIG_KEY_ROW pelMswConfigPlaceKeyRow(PEL_MSW_CONFIG_LAYOUT* layout) {
    const int32_t unit = layout->unit;
    const int32_t button = buttonWidth(unit);
    const int32_t gap = pelMswConfigScale(unit, 2);
    const int32_t pairGap = pelMswConfigScale(unit, 4);
    const int32_t x = left(*layout);
    const int32_t y = top(*layout);
    // The two edits split what remains: a 448-wide area at U = 16 gives (448 - 216 - 8 - 8) / 2 =
    // 108 each.
    const int32_t edit = (right(*layout) - x - 2 * button - 2 * gap - pairGap) / 2;
    // Centres the edit on the 2U buttons: (32 - 28) / 2 = 2 at U = 16.
    const int32_t editY = y + (2 * unit - editHeight(unit)) / 2;
    PEL_MSW_CONFIG_KEY_ROW row{};
    row.button1 = {x, y, button, 2 * unit};
    row.edit1 = {x + button + gap, editY, edit, editHeight(unit)};
    row.button2 = {row.edit1.x + edit + pairGap, y, button, 2 * unit};
    row.edit2 = {row.button2.x + button + gap, editY, edit, editHeight(unit)};
    layout->row += 2 * unit;
    return row;
}

PEL_MSW_CONFIG_OK_CANCEL pelMswConfigPlaceOkCancel(const PEL_MSW_CONFIG_LAYOUT& layout) {
    const int32_t unit = layout.unit;
    const int32_t button = buttonWidth(unit);
    // Uses the area's bottom rather than the row, so the result does not depend on how many rows
    // were placed.
    const int32_t y = layout.y + layout.height - 2 * unit;
    PEL_MSW_CONFIG_OK_CANCEL placed{};
    placed.cancel = {right(layout) - button, y, button, 2 * unit};
    placed.ok = {placed.cancel.x - pelMswConfigScale(unit, 4) - button, y, button, 2 * unit};
    return placed;
}

// U/2 truncates, so U = 15 skips 7 pixels.
void pelMswConfigSkipHalfRow(PEL_MSW_CONFIG_LAYOUT* layout) { layout->row += layout->unit / 2; }
