/*
 * Runs dialog windows on SDL: each dialog window is backed by an SdlWindow and a software pixel
 * buffer into which its controls are painted, repainted only when marked dirty. An SDL event watch
 * copies window, mouse and key events into events_ as they are queued; pollInput and waitForInput
 * present the windows, fire timers or scripted steps when nothing is pending, and dispatch the
 * copies through handle. handle routes each event by SDL window id to its dialog window and turns
 * it into per-window focus, press and open-list state, delivering clicks, selection changes, tab
 * changes and closes. open must succeed before any of this, and the destructor removes the watch.
 */
#include "platform/window/sdl_dialog_toolkit.h"

#include <algorithm>

#include "platform/os/utf8.h"
#include "platform/window/desktop_area.h"
#include "platform/window/dialog_icons.h"
#include "platform/window/message_box.h"
#include "platform/window/message_box_dialog.h"
#include "platform/window/video_subsystem.h"

namespace platform::window {
namespace {

// Legible Japanese at the dialog's size.
constexpr int kFontPixels = 14;

// Colours are 0xRRGGBB; fill ORs in an opaque alpha byte before storing them.
constexpr uint32_t kFace = 0xF0F0F0;
constexpr uint32_t kPage = 0xFCFCFC;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBorder = 0x7A7A7A;
constexpr uint32_t kLight = 0xADADAD;
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kGreyText = 0x8D8D8D;
constexpr uint32_t kDisabledFill = 0xF4F4F4;
constexpr uint32_t kButton = 0xE1E1E1;
constexpr uint32_t kButtonDown = 0xCCE4F7;
constexpr uint32_t kFocus = 0x0078D7;
constexpr uint32_t kHighlight = 0x0078D7;
constexpr uint32_t kLink = 0x0000FF;

// Shrinks a rectangle by `by` on every side, never to a negative size.
DialogRect inset(const DialogRect& r, int by) {
    return {r.x + by, r.y + by, std::max(0, r.width - 2 * by), std::max(0, r.height - 2 * by)};
}

// The overlap of two rectangles; disjoint ones give a zero width or height, so drawing into the
// result does nothing.
DialogRect intersect(const DialogRect& a, const DialogRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width);
    const int y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

// Returns null when no display is named, the font cannot open or the video subsystem cannot be
// acquired. unit_, the font's line height, is the measure every layout here derives from, and the
// event watch is added only once the toolkit is fully set up.
std::unique_ptr<SdlDialogToolkit> SdlDialogToolkit::open(std::string* failure) {
    if (!displayNamed()) return nullptr;
    std::unique_ptr<DialogFont> font = DialogFont::open(kFontPixels, failure);
    if (!font) return nullptr;
    // The watch starts before SDL's video, so that SDL installs no signal handlers of its own
    // and a signal before the first loop still reaches it.
    std::unique_ptr<SdlDialogToolkit> toolkit(new SdlDialogToolkit);
    if (!toolkit->video_.acquire(failure)) return nullptr;
    toolkit->font_ = std::move(font);
    toolkit->unit_ = toolkit->font_->lineHeight();
    SDL_AddEventWatch(watch, toolkit.get());
    return toolkit;
}

// The watch is removed first so no event is copied into a toolkit being destroyed; the default
// cursor is set before the hand cursor is freed so the freed cursor is never the active one.
SdlDialogToolkit::~SdlDialogToolkit() {
    SDL_DelEventWatch(watch, this);
    natives_.clear();
    if (hand_) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(hand_);
    }
}

// Runs as SDL queues each event, including ones pushed with SDL_PushEvent, and keeps a copy of
// only the window, mouse and key events that handle understands; dispatchEvents throws the SDL
// queue away, so these copies are the only record of input.
int SdlDialogToolkit::watch(void* user, SDL_Event* event) {
    switch (event->type) {
    case SDL_WINDOWEVENT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
        static_cast<SdlDialogToolkit*>(user)->events_.push_back(*event);
        break;
    default:
        break;
    }
    return 1;
}

// Each dialog window gets its own SDL window and a width × height pixel buffer in the face colour,
// keyed by the dialog window's id; a foreign owner makes the SDL window modal for it.
bool SdlDialogToolkit::createNative(WindowState& window) {
    Native native;
    native.window =
        SdlWindow::open(platform::os::utf16ToUtf8(window.title), window.width, window.height);
    if (!native.window) return false;
    // Windows start hidden until shown.
    native.window->hide();
    if (foreignOwner_) SDL_SetWindowModalFor(native.window->sdlWindow(), foreignOwner_);
    native.pixels.assign(static_cast<size_t>(window.width) * window.height, kFace);
    natives_[window.id] = std::move(native);
    return true;
}

void SdlDialogToolkit::destroyNative(WindowState& window) { natives_.erase(window.id); }

// Only marks the buffer for repainting; present does the drawing.
void SdlDialogToolkit::changed(DialogWindow window) {
    const auto found = natives_.find(window);
    if (found != natives_.end()) found->second.dirty = true;
}

// Hidden or unknown windows are not raised.
void SdlDialogToolkit::activateWindow(DialogWindow window) {
    const auto found = natives_.find(window);
    if (found == natives_.end() || !windowVisible(window)) return;
    SDL_Window* sdl = found->second.window->sdlWindow();
    SDL_ShowWindow(sdl);
    SDL_RaiseWindow(sdl);
}

void* SdlDialogToolkit::nativeHandle(DialogWindow window) {
    const auto found = natives_.find(window);
    return found == natives_.end() ? nullptr : found->second.window->handle();
}

uint32_t SdlDialogToolkit::sdlWindowId(DialogWindow window) {
    const auto found = natives_.find(window);
    return found == natives_.end() ? 0 : SDL_GetWindowID(found->second.window->sdlWindow());
}

// Focus is kept per native window, so each window remembers its own focused control; a control
// whose window has no native is ignored.
void SdlDialogToolkit::setFocus(DialogControl control) {
    const DialogControlState* state = this->control(control);
    if (!state) return;
    const auto found = natives_.find(state->window);
    if (found == natives_.end()) return;
    found->second.focus = control;
    found->second.dirty = true;
}

// A box that cannot be created gives 0, which is reported as No.
int SdlDialogToolkit::messageBoxYesNo(DialogWindow owner, std::u16string_view text,
                                      std::u16string_view caption) {
    return runMessageBoxDialog(*this, owner, text, caption, kMbYesNo) == kIdYes ? kIdYes : kIdNo;
}

bool SdlDialogToolkit::desktopSize(int32_t& width, int32_t& height) const {
    DesktopArea desktop;
    if (!usableDesktopArea(desktop)) return false;
    width = desktop.width;
    height = desktop.height;
    return true;
}

// Width and height are zeroed first, so an unknown window yields 0 × 0 and no pixels.
std::vector<uint32_t> SdlDialogToolkit::capture(DialogWindow window, int& width, int& height) {
    width = height = 0;
    const auto found = natives_.find(window);
    if (found == natives_.end()) return {};
    return found->second.window->capture(width, height);
}

// The synthetic key goes through SDL's queue and so through the watch, reaching the modal window
// as a real key press would.
void SdlDialogToolkit::pressKey(SDL_Keycode sym) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = sdlWindowId(modalWindow());
    event.key.keysym.sym = sym;
    SDL_PushEvent(&event);
}

// A linear search over the native windows; SDL ids belonging to none of them give 0, which handle
// drops.
DialogWindow SdlDialogToolkit::windowOf(uint32_t sdlId) const {
    for (const auto& [id, native] : natives_)
        if (SDL_GetWindowID(native.window->sdlWindow()) == sdlId) return id;
    return 0;
}

// Every call hides windows whose state is gone or invisible and shows the visible ones, but
// repaints only those marked dirty.
void SdlDialogToolkit::present() {
    for (auto& [id, native] : natives_) {
        const WindowState* state = find(id);
        if (!state || !state->visible) {
            native.window->hide();
            continue;
        }
        SDL_ShowWindow(native.window->sdlWindow());
        if (native.dirty) draw(id, native);
    }
}

void SdlDialogToolkit::dispatchEvents() {
    // The watch has copied what SDL queued; the queue itself is emptied.
    SDL_Event drained;
    while (SDL_PollEvent(&drained)) {
    }
    // Stopping once a quit is posted leaves the remaining copied events in events_ for whichever
    // loop runs next.
    while (!events_.empty() && !quitPosted()) {
        const SDL_Event event = events_.front();
        events_.pop_front();
        handle(event);
    }
}

void SdlDialogToolkit::pollInput() {
    present();
    SDL_PumpEvents();
    // Timers fire only when no input is waiting, so pending input is handled first.
    if (events_.empty()) fireDueTimers();
    dispatchEvents();
    // What the input changed shows at once rather than at the next pump.
    present();
}

void SdlDialogToolkit::waitForInput(DialogWindow modal) {
    (void)modal;
    present();
    // Scripted steps run one per wait and only when no input is waiting; pumping afterwards
    // collects what the step caused before dispatch.
    if (events_.empty() && !steps_.empty()) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(*this);
        SDL_PumpEvents();
    }
    if (events_.empty() && !fireDueTimers()) {
        // Sleep until input arrives or the next timer is due.
        uint64_t wait = 50;
        const uint64_t time = now();
        // The wait is at most 50 ms and no later than the earliest timer: timers due in 20 and 80
        // ms give 20, an overdue one gives 0. SDL_WaitEventTimeout with no event pointer only
        // waits, leaving the events queued.
        for (const auto& window : windows_)
            for (const Timer& timer : window->timers)
                wait = std::min(wait, timer.due > time ? timer.due - time : 0);
        SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
    }
    dispatchEvents();
}

// Each event is routed by the SDL window id it carries to the dialog window that owns that SDL
// window.
void SdlDialogToolkit::handle(const SDL_Event& event) {
    uint32_t sdlId = 0;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        sdlId = event.window.windowID;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        sdlId = event.button.windowID;
        break;
    case SDL_MOUSEMOTION:
        sdlId = event.motion.windowID;
        break;
    case SDL_MOUSEWHEEL:
        sdlId = event.wheel.windowID;
        break;
    case SDL_KEYDOWN:
        sdlId = event.key.windowID;
        break;
    default:
        return;
    }
    const DialogWindow window = windowOf(sdlId);
    if (!window) return;
    Native& native = natives_[window];
    if (event.type == SDL_WINDOWEVENT) {
        // Exposure repaints even a window that takes no input; a close is delivered only when the
        // window accepts input.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) native.dirty = true;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE && accepting(window)) deliverClose(window);
        return;
    }
    // Mouse and key input to a window that does not accept input is dropped.
    if (!accepting(window)) return;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            mouseDown(window, native, event.button.x, event.button.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            mouseUp(window, native, event.button.x, event.button.y);
        break;
    case SDL_MOUSEMOTION:
        pointAt(window, event.motion.x, event.motion.y);
        if (native.popup) {
            const DialogControlState* combo = control(native.popup);
            const DialogRect list = comboList(*combo);
            // Rows of the open list are unit_ + 2 high from one pixel below its top, as draw lays
            // them out: with unit_ 16, a pointer 40 pixels below the list's top is in row (40 − 1)
            // / 18 = 2.
            const int item = list.contains(event.motion.x, event.motion.y)
                                 ? (event.motion.y - list.y - 1) / (unit_ + 2)
                                 : -1;
            if (item != native.hover) {
                native.hover = item;
                native.dirty = true;
            }
        }
        break;
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        // The wheel acts on the control under the pointer's current position; each notch scrolls a
        // report three lines, up for a positive y, never above the first line, while the bottom
        // limit is applied when drawing.
        SDL_GetMouseState(&x, &y);
        const DialogControl under = hit(window, x, y);
        DialogControlState* state = controlState(under);
        if (state && state->kind == DialogControlKind::Report) {
            state->scroll = std::max(0, state->scroll - 3 * event.wheel.y);
            native.dirty = true;
        }
        break;
    }
    case SDL_KEYDOWN:
        keyDown(window, native, event.key.keysym);
        break;
    default:
        break;
    }
}

// Changes the cursor only when the pointer crosses onto or off an enabled link; the hand cursor is
// created once, on first need, and the default is used if that fails.
void SdlDialogToolkit::pointAt(DialogWindow window, int x, int y) {
    const DialogControlState* state = control(hit(window, x, y));
    const bool overLink = state && state->kind == DialogControlKind::Link && state->enabled;
    if (overLink == overLink_) return;
    overLink_ = overLink;
    if (overLink && !hand_) hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    SDL_SetCursor(overLink && hand_ ? hand_ : SDL_GetDefaultCursor());
}

// Searches from the last-added control back, so the one drawn on top wins; labels and icons are
// never hit, and a combo is hit only on its closed box.
DialogControl SdlDialogToolkit::hit(DialogWindow window, int x, int y) const {
    const std::vector<DialogControl> ids = controlsOf(window);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        const DialogControlState* state = control(*it);
        if (!state->visible || state->kind == DialogControlKind::Label || isIcon(state->kind))
            continue;
        const DialogRect area =
            state->kind == DialogControlKind::Combo ? comboBox(*state) : state->rect;
        if (area.contains(x, y)) return *it;
    }
    return 0;
}

// Labels, edits, icons and hidden or disabled controls never take focus.
bool SdlDialogToolkit::focusable(DialogControl id) const {
    const DialogControlState* state = control(id);
    return state && state->visible && state->enabled && state->kind != DialogControlKind::Label &&
           state->kind != DialogControlKind::Edit && !isIcon(state->kind);
}

// A press while a list is open only closes it, choosing the item under the pointer when it names
// one. Otherwise focus follows the press, a tab strip switches page, a combo opens its list with
// its selection highlighted, and a button, check or link is marked pressed for mouseUp.
void SdlDialogToolkit::mouseDown(DialogWindow window, Native& native, int x, int y) {
    native.dirty = true;
    if (native.popup) {
        const DialogControl combo = native.popup;
        const DialogRect list = comboList(*control(combo));
        native.popup = 0;
        if (list.contains(x, y)) {
            const int item = (y - list.y - 1) / (unit_ + 2);
            DialogControlState* state = controlState(combo);
            if (item >= 0 && static_cast<size_t>(item) < state->items.size()) {
                state->items.select(item);
                deliverCommand(combo, kDialogSelectionChanged);
            }
        }
        return;
    }
    const DialogControl target = hit(window, x, y);
    const DialogControlState* state = control(target);
    if (!state || !state->enabled) return;
    if (focusable(target)) native.focus = target;
    switch (state->kind) {
    case DialogControlKind::Tab: {
        const int tab = tabAt(*state, x, y);
        if (tab >= 0 && tab != state->tabSelection) {
            controlState(target)->tabSelection = tab;
            deliverTabChange(target);
        }
        break;
    }
    case DialogControlKind::Combo:
        native.popup = target;
        native.hover = state->items.selection();
        break;
    case DialogControlKind::Button:
    case DialogControlKind::Check:
    case DialogControlKind::Link:
        native.pressed = target;
        break;
    default:
        break;
    }
}

// A click is delivered only when the button is released over the control it was pressed on;
// dragging off cancels it.
void SdlDialogToolkit::mouseUp(DialogWindow window, Native& native, int x, int y) {
    const DialogControl pressed = native.pressed;
    native.pressed = 0;
    if (!pressed) return;
    native.dirty = true;
    if (hit(window, x, y) == pressed) deliverCommand(pressed, kDialogClicked);
}

// Cycles through the focusable controls in creation order, wrapping at both ends; a focus not
// among them jumps to the first, or to the last going backwards.
void SdlDialogToolkit::moveFocus(DialogWindow window, Native& native, bool backwards) {
    std::vector<DialogControl> ids;
    for (DialogControl id : controlsOf(window))
        if (focusable(id)) ids.push_back(id);
    if (ids.empty()) return;
    auto at = std::find(ids.begin(), ids.end(), native.focus);
    if (at == ids.end()) {
        native.focus = backwards ? ids.back() : ids.front();
    } else if (backwards) {
        native.focus = at == ids.begin() ? ids.back() : *(at - 1);
    } else {
        native.focus = at + 1 == ids.end() ? ids.front() : *(at + 1);
    }
    native.dirty = true;
}

// Steps the selection without wrapping; a notification follows only when select reports a change.
void SdlDialogToolkit::comboStep(DialogControl combo, int step) {
    DialogControlState* state = controlState(combo);
    const int count = static_cast<int>(state->items.size());
    if (count == 0) return;
    const int next = std::clamp(state->items.selection() + step, 0, count - 1);
    if (state->items.select(next)) deliverCommand(combo, kDialogSelectionChanged);
}

void SdlDialogToolkit::keyDown(DialogWindow window, Native& native, const SDL_Keysym& key) {
    native.dirty = true;
    // A focus that was hidden or disabled since it was set is dropped before use.
    if (!focusable(native.focus)) native.focus = 0;
    DialogControlState* focused = controlState(native.focus);
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    // While a list is open it takes every key: up and down move the highlight within the items,
    // Enter or Space chooses it (notifying only for a new selection), and Escape closes it
    // unchanged.
    if (native.popup) {
        DialogControlState* combo = controlState(native.popup);
        const int count = static_cast<int>(combo->items.size());
        switch (key.sym) {
        case SDLK_UP:
        case SDLK_DOWN:
            native.hover =
                std::clamp(native.hover + (key.sym == SDLK_UP ? -1 : 1), 0, std::max(0, count - 1));
            return;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE: {
            const DialogControl id = native.popup;
            native.popup = 0;
            if (native.hover >= 0 && native.hover < count &&
                native.hover != combo->items.selection()) {
                combo->items.select(native.hover);
                deliverCommand(id, kDialogSelectionChanged);
            }
            return;
        }
        case SDLK_ESCAPE:
            native.popup = 0;
            return;
        default:
            return;
        }
    }
    switch (key.sym) {
    case SDLK_TAB:
        moveFocus(window, native, shift);
        return;
    case SDLK_ESCAPE:
        // Escape closes the window as its close box would.
        deliverClose(window);
        return;
    case SDLK_SPACE:
        if (focused && (focused->kind == DialogControlKind::Button ||
                        focused->kind == DialogControlKind::Check ||
                        focused->kind == DialogControlKind::Link)) {
            deliverCommand(native.focus, kDialogClicked);
        } else if (focused && focused->kind == DialogControlKind::Combo) {
            native.popup = native.focus;
            native.hover = focused->items.selection();
        }
        return;
    case SDLK_RETURN:
    // Enter clicks the focused button or link; otherwise the first visible, enabled button titled
    // OK, in creation order, if there is one.
    case SDLK_KP_ENTER: {
        if (focused && (focused->kind == DialogControlKind::Button ||
                        focused->kind == DialogControlKind::Link)) {
            deliverCommand(native.focus, kDialogClicked);
            return;
        }
        for (DialogControl id : controlsOf(window)) {
            const DialogControlState* state = control(id);
            if (state->kind == DialogControlKind::Button && state->text == u"OK" &&
                state->visible && state->enabled) {
                deliverCommand(id, kDialogClicked);
                return;
            }
        }
        return;
    }
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT: {
        // Up and left count as backwards. Up and down step a focused combo or scroll a focused
        // report by one line, any arrow moves through a focused tab strip's pages without
        // wrapping, and otherwise the arrows move focus.
        const bool back = key.sym == SDLK_UP || key.sym == SDLK_LEFT;
        if (focused && focused->kind == DialogControlKind::Combo &&
            (key.sym == SDLK_UP || key.sym == SDLK_DOWN)) {
            comboStep(native.focus, back ? -1 : 1);
        } else if (focused && focused->kind == DialogControlKind::Tab) {
            const int count = static_cast<int>(focused->tabs.size());
            const int next = std::clamp(focused->tabSelection + (back ? -1 : 1), 0, count - 1);
            if (next != focused->tabSelection) {
                focused->tabSelection = next;
                deliverTabChange(native.focus);
            }
        } else if (focused && focused->kind == DialogControlKind::Report &&
                   (key.sym == SDLK_UP || key.sym == SDLK_DOWN)) {
            focused->scroll = std::max(0, focused->scroll + (back ? -1 : 1));
        } else {
            moveFocus(window, native, back);
        }
        return;
    }
    default:
        return;
    }
}

// ---- drawing ----

void SdlDialogToolkit::fill(Native& native, int width, const DialogRect& rect, uint32_t rgb) {
    // The buffer's height follows from its size and the window width; the rectangle is clipped to
    // the buffer, so controls partly outside draw only their visible part.
    const int height = static_cast<int>(native.pixels.size()) / width;
    const DialogRect r = intersect(rect, {0, 0, width, height});
    for (int y = r.y; y < r.y + r.height; ++y)
        std::fill_n(native.pixels.begin() + static_cast<ptrdiff_t>(y) * width + r.x, r.width,
                    0xFF000000u | rgb);
}

// A one-pixel outline along the rectangle's four edges.
void SdlDialogToolkit::frame(Native& native, int width, const DialogRect& r, uint32_t rgb) {
    fill(native, width, {r.x, r.y, r.width, 1}, rgb);
    fill(native, width, {r.x, r.y + r.height - 1, r.width, 1}, rgb);
    fill(native, width, {r.x, r.y, 1, r.height}, rgb);
    fill(native, width, {r.x + r.width - 1, r.y, 1, r.height}, rgb);
}

void SdlDialogToolkit::text(Native& native, int width, const DialogRect& clip, int x, int y,
                            std::u16string_view line, uint32_t rgb) {
    font_->draw(native.pixels, width, x, y, line, rgb, clip.x, clip.y, clip.width, clip.height);
}

// The closed box is the top of the control's rect, at most 1.75 units high (28 pixels for unit_
// 16), so a taller rect does not stretch it.
DialogRect SdlDialogToolkit::comboBox(const DialogControlState& combo) const {
    return {combo.rect.x, combo.rect.y, combo.rect.width,
            std::min(combo.rect.height, unit_ * 14 / 8)};
}

// The list opens below the box with one row of unit_ + 2 per item, a pixel of border above and
// below, and at least one row: three items at unit_ 16 give 3 × 18 + 2 = 56 pixels.
DialogRect SdlDialogToolkit::comboList(const DialogControlState& combo) const {
    const DialogRect box = comboBox(combo);
    const int items = static_cast<int>(std::max<size_t>(combo.items.size(), 1));
    return {box.x, box.y + box.height, box.width, items * (unit_ + 2) + 2};
}

// Must match the tab strip as drawControl lays it out: a header 1.5 units high plus two pixels,
// tabs starting two pixels in, each its text width plus one unit wide. Points outside every tab
// give −1.
int SdlDialogToolkit::tabAt(const DialogControlState& tab, int x, int y) {
    const int header = unit_ * 3 / 2;
    if (y < tab.rect.y || y >= tab.rect.y + header + 2) return -1;
    int left = tab.rect.x + 2;
    for (size_t i = 0; i < tab.tabs.size(); ++i) {
        const int w = font_->width(tab.tabs[i]) + unit_;
        if (x >= left && x < left + w) return static_cast<int>(i);
        left += w;
    }
    return -1;
}

void SdlDialogToolkit::drawControl(DialogWindow window, Native& native, DialogControl id,
                                   const DialogControlState& c) {
    const int width = windowWidth(window);
    const uint32_t ink = c.enabled ? kText : kGreyText;
    const int u = unit_;
    const DialogRect& r = c.rect;
    switch (c.kind) {
    case DialogControlKind::Tab: {
        const int header = u * 3 / 2;
        const DialogRect page{r.x, r.y + header + 1, r.width, r.height - header - 1};
        fill(native, width, page, kPage);
        frame(native, width, page, kLight);
        int left = r.x + 2;
        for (size_t i = 0; i < c.tabs.size(); ++i) {
            const int w = font_->width(c.tabs[i]) + u;
            const bool selected = static_cast<int>(i) == c.tabSelection;
            // The selected tab stands two pixels higher and three taller than the rest, and the
            // frame line under it is painted over in the page colour so it joins the page.
            const DialogRect tab{left, r.y + (selected ? 0 : 2), w, header + (selected ? 2 : -1)};
            fill(native, width, tab, selected ? kPage : kFace);
            frame(native, width, {tab.x, tab.y, tab.width, tab.height + 1}, kLight);
            if (selected) fill(native, width, {tab.x + 1, tab.y + tab.height, w - 2, 1}, kPage);
            text(native, width, tab, left + u / 2, tab.y + (header - u) / 2 + 1, c.tabs[i], ink);
            if (selected && native.focus == id) frame(native, width, inset(tab, 2), kFocus);
            left += w;
        }
        break;
    }
    case DialogControlKind::Label: {
        const WindowState* state = find(window);
        // Labels and checks skip their background when the window's events mark them transparent,
        // leaving what was drawn beneath.
        if (!(state && state->events && state->events->transparent(id)))
            fill(native, width, r, kFace);
        int y = r.y;
        for (const std::u16string& line : wrapLines(c.text, r.width)) {
            text(native, width, r, r.x, y, line, ink);
            y += u;
        }
        break;
    }
    case DialogControlKind::Edit: {
        fill(native, width, r, c.enabled ? kWhite : kDisabledFill);
        frame(native, width, r, kBorder);
        const DialogRect inner = inset(r, 2);
        text(native, width, inner, inner.x + 2, r.y + (r.height - u) / 2, c.text, ink);
        break;
    }
    case DialogControlKind::Report: {
        fill(native, width, r, kWhite);
        frame(native, width, r, kBorder);
        const DialogRect scrollBar{r.x + r.width - 1 - u, r.y + 1, u, r.height - 2};
        const DialogRect inner{r.x + 3, r.y + 2, r.width - 6 - u, r.height - 4};
        const std::vector<std::u16string> all = wrapLines(c.text, inner.width);
        // As many lines are shown as fit; the first is clamped to the last full page, which is
        // where the wheel's unbounded scroll is limited.
        const int visible = std::max(1, inner.height / u);
        const int maxScroll = std::max(0, static_cast<int>(all.size()) - visible);
        const int first = std::min(c.scroll, maxScroll);
        for (int i = 0; i < visible && first + i < static_cast<int>(all.size()); ++i)
            text(native, width, inner, inner.x, inner.y + i * u, all[first + i], kText);
        fill(native, width, scrollBar, kFace);
        // The thumb is the bar's height times the visible share, at least one unit: 5 of 20 lines
        // in a 100-pixel bar gives 25. Its top moves in proportion to first / maxScroll, reaching
        // the bottom at the last page.
        const int thumbHeight = std::max(
            u, scrollBar.height * visible / std::max(visible, static_cast<int>(all.size())));
        const int thumbY =
            scrollBar.y + (scrollBar.height - thumbHeight) * first / std::max(1, maxScroll);
        fill(native, width, {scrollBar.x + 2, thumbY, u - 4, thumbHeight}, kLight);
        if (native.focus == id) frame(native, width, inset(r, 1), kFocus);
        break;
    }
    case DialogControlKind::Combo: {
        const DialogRect box = comboBox(c);
        fill(native, width, box, c.enabled ? kWhite : kDisabledFill);
        frame(native, width, box, native.focus == id ? kFocus : kBorder);
        const int selection = c.items.selection();
        if (selection >= 0)
            text(native, width, inset(box, 2), box.x + 4, box.y + (box.height - u) / 2,
                 c.items.text(static_cast<size_t>(selection)), ink);
        // The arrow: a small triangle at the right.
        const int cx = box.x + box.width - u / 2 - 4, cy = box.y + box.height / 2 - 2;
        // Rows 9, 7, 5 and 3 pixels wide, each one pixel lower and further in, form a downward
        // triangle.
        for (int row = 0; row < 4; ++row)
            fill(native, width, {cx - 4 + row, cy + row, 9 - 2 * row, 1}, ink);
        break;
    }
    case DialogControlKind::Check: {
        const WindowState* state = find(window);
        if (!(state && state->events && state->events->transparent(id)))
            fill(native, width, r, kFace);
        // The tick box is a unit less four pixels but never under 8; checked fills all but its
        // three-pixel border.
        const int box = std::max(8, u - 4);
        const DialogRect mark{r.x, r.y + (r.height - box) / 2, box, box};
        fill(native, width, mark, c.enabled ? kWhite : kDisabledFill);
        frame(native, width, mark, kBorder);
        if (c.checked) fill(native, width, inset(mark, 3), ink);
        text(native, width, r, r.x + box + u / 2, r.y + (r.height - u) / 2, c.text, ink);
        if (native.focus == id)
            frame(native, width, {r.x + box + u / 2 - 2, r.y, font_->width(c.text) + 4, r.height},
                  kFocus);
        break;
    }
    case DialogControlKind::Button: {
        fill(native, width, r, native.pressed == id ? kButtonDown : kButton);
        frame(native, width, r, native.focus == id ? kFocus : kLight);
        const int textWidth = font_->width(c.text);
        text(native, width, inset(r, 2), r.x + (r.width - textWidth) / 2, r.y + (r.height - u) / 2,
             c.text, ink);
        break;
    }
    case DialogControlKind::Icon:
    case DialogControlKind::ErrorIcon:
    case DialogControlKind::WarningIcon:
        drawDialogIcon(native.pixels, width, r, c.kind);
        break;
    case DialogControlKind::Link: {
        const uint32_t color = c.enabled ? kLink : kGreyText;
        // Link text is centred and cut to the rect's width, and its underline sits one line below
        // the text's top but inside the rect.
        const int textWidth = std::min(font_->width(c.text), r.width);
        const int x = r.x + (r.width - textWidth) / 2, y = r.y + (r.height - u) / 2;
        text(native, width, r, x, y, c.text, color);
        fill(native, width, {x, std::min(y + u, r.y + r.height - 1), textWidth, 1}, color);
        if (native.focus == id) frame(native, width, {x - 2, r.y, textWidth + 4, r.height}, kFocus);
        break;
    }
    }
}

// Repaints from scratch: the face colour, then each visible control in creation order so later
// ones lie on top, matching hit's search; the result is handed to the window with a pitch of four
// bytes per pixel.
void SdlDialogToolkit::draw(DialogWindow window, Native& native) {
    const int width = windowWidth(window), height = windowHeight(window);
    std::fill(native.pixels.begin(), native.pixels.end(), 0xFF000000u | kFace);
    for (DialogControl id : controlsOf(window)) {
        const DialogControlState* state = control(id);
        if (state->visible) drawControl(window, native, id, *state);
    }
    // The open list lies over everything else.
    if (const DialogControlState* combo = control(native.popup)) {
        const DialogRect list = comboList(*combo);
        fill(native, width, list, kWhite);
        frame(native, width, list, kBorder);
        for (size_t i = 0; i < combo->items.size(); ++i) {
            const DialogRect row{list.x + 1, list.y + 1 + static_cast<int>(i) * (unit_ + 2),
                                 list.width - 2, unit_ + 2};
            const bool hot = static_cast<int>(i) == native.hover;
            if (hot) fill(native, width, row, kHighlight);
            text(native, width, row, row.x + 3, row.y + 1, combo->items.text(i),
                 hot ? kWhite : kText);
        }
    }
    native.window->show(native.pixels.data(), width, height, width * 4);
    native.dirty = false;
}

}  // namespace platform::window
