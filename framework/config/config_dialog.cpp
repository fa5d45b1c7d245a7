/*
 * Runs the settings dialog over a DialogToolkit. pelMswConfigRun picks the toolkit: a test
 * override, an SDL display, or a headless one. pelMswConfigRunWith fills a context on its stack,
 * resets each page's dialog-owned fields, creates the window and hands its events to MainDialog.
 * MainDialog builds the tab control with the information tab at index 0 and one tab per page, and
 * routes commands and tab changes to the pages' callbacks. On OK it marks the settings as saved
 * once, logs the report and sets the result to PEL_OK. Sub-dialogs redirect a page's parent and
 * layout for as long as they run, so the layout helpers build into them.
 */
#include "framework/config/config_dialog.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "framework/config/platform_report.h"
#include "framework/core/format.h"
#include "framework/core/report.h"
#include "framework/msw/msw.h"
#include "platform/os/profile_file.h"
#include "platform/os/utf8.h"
#include "platform/window/headless_dialog_toolkit.h"
#include "platform/window/sdl_dialog_toolkit.h"

using platform::window::DialogControlKind;
using platform::window::DialogToolkit;

namespace {

// The unit of the toolkit that stands in for a display: the size the tests use too.
constexpr int32_t kHeadlessUnit = 16;

// Set by pelMswConfigSetToolkitOverride. When non-null, shown runs use it instead of opening the
// SDL display; hidden runs ignore it.
DialogToolkit* toolkitOverride = nullptr;

// Visits pages in list order until the list's end sentinel. The next link is read after the
// visitor returns, so a visitor must not unlink the page it is given; closePages uses its own loop
// to remove pages.
template <typename Visit>
void forEachPage(PEL_MSW_CONFIG* dialog, Visit visit) {
    PEL_LIST* pages = &dialog->pages;
    for (PEL_LIST_LINK* link = pages->head.next; link != pelListEnd(pages); link = link->next)
        visit(static_cast<PEL_MSW_CONFIG_PAGE*>(pelListElement(pages, link)));
}

// Takes the pages off the list from its front and closes each.
void closePages(PEL_MSW_CONFIG* dialog, bool accepted) {
    // pelListFirst yields null on an empty list, which ends the loop. Each page is unlinked before
    // its close callback runs, because close frees the page; this way the list never holds a freed
    // page and no page is closed twice.
    while (auto* page = static_cast<PEL_MSW_CONFIG_PAGE*>(pelListFirst(&dialog->pages))) {
        pelListRemoveFirst(&dialog->pages);
        page->close(page, accepted);
    }
}

// Receives the main window's events and works only through the context: its controls, toolkit,
// result and page list. The context is owned by pelMswConfigRunWith and lives on its stack next to
// this object.
class MainDialog final : public platform::window::DialogEvents {
public:
    explicit MainDialog(PEL_MSW_CONFIG_CONTEXT& context) : context_(context) {}

    // OK accepts. Cancel only posts a close, leaving result at PEL_E_IO. Any other control's
    // notification goes to every page, so each page must ignore controls it did not create.
    void command(uint32_t code, PEL_MSW_CONTROL control) override {
        if (control == context_.ok) {
            accept();
        } else if (control == context_.cancel) {
            context_.toolkit->postClose(context_.window);
        } else {
            forEachPage(context_.dialog,
                        [&](PEL_MSW_CONFIG_PAGE* page) { page->command(page, code, control); });
        }
    }

    // Hides the report and every page first, so only one tab's controls end up visible. Example:
    // with pages at tab indexes 1 and 2, selecting tab 2 hides everything and then shows only the
    // page whose tabIndex is 2. Selecting tab 0 rebuilds the report into the edit without logging
    // it.
    void tabChanged(PEL_MSW_CONTROL) override {
        DialogToolkit& toolkit = *context_.toolkit;
        toolkit.show(context_.reportEdit, false);
        forEachPage(context_.dialog, [](PEL_MSW_CONFIG_PAGE* page) { page->hide(page); });
        const int selected = toolkit.tabSelection(context_.tab);
        if (selected == context_.infoTab) {
            toolkit.show(context_.reportEdit, true);
            pelMswConfigBuildReport(&context_, nullptr, false, context_.reportEdit);
            return;
        }
        forEachPage(context_.dialog, [selected](PEL_MSW_CONFIG_PAGE* page) {
            if (page->tabIndex == selected) page->show(page);
        });
    }

    // Hides the window and ends the modal loop, then closes the pages. The pages save only if
    // accept set PEL_OK before the close was posted. Because the pages leave the list here, the
    // closePages after runModal then finds none.
    void close() override {
        context_.toolkit->showWindow(context_.window, false);
        context_.toolkit->postQuit();
        closePages(context_.dialog, context_.result == PEL_OK);
    }

    // True when any page claims the control. Once a page answers true, the || short-circuits and
    // later pages are not asked.
    bool transparent(PEL_MSW_CONTROL control) override {
        bool answer = false;
        forEachPage(context_.dialog, [&](PEL_MSW_CONFIG_PAGE* page) {
            answer = answer || page->isTransparent(page, control);
        });
        return answer;
    }

    // Builds the controls and initialises the pages.
    void create() {
        // The frame is derived from the toolkit's unit, the same frame pelMswConfigRunWith used
        // for the window's client size, so the tab and buttons fit that window.
        DialogToolkit& toolkit = *context_.toolkit;
        const int32_t unit = toolkit.unit();
        const PEL_MSW_CONFIG_FRAME frame = pelMswConfigFrame(unit);
        const auto rect = [](const PEL_MSW_CONFIG_RECT& r) {
            return platform::window::DialogRect{r.x, r.y, r.width, r.height};
        };
        context_.tab =
            toolkit.addControl(context_.window, DialogControlKind::Tab, u"", rect(frame.tab));
        toolkit.addTab(context_.tab, u"情報");
        // The information tab is added first, so it has index 0 and the pages get 1, 2 and so on
        // in list order. tabChanged compares the selection against these numbers.
        context_.infoTab = 0;
        int32_t index = 1;
        forEachPage(context_.dialog, [&](PEL_MSW_CONFIG_PAGE* page) {
            toolkit.addTab(context_.tab, page->title ? page->title : u"");
            page->tabIndex = index++;
        });
        context_.ok =
            toolkit.addControl(context_.window, DialogControlKind::Button, u"OK", rect(frame.ok));
        context_.cancel = toolkit.addControl(context_.window, DialogControlKind::Button,
                                             u"キャンセル", rect(frame.cancel));
        const platform::window::DialogRect area = toolkit.tabDisplayArea(context_.tab);
        // accept writes default=1 to the dialog's section. While the key reads 0, or is absent and
        // falls back to 0, the pages load defaults instead of saved values.
        const bool useDefaults = platform::os::getPrivateProfileInt(context_.section, u"default", 0,
                                                                    context_.settingsPath) == 0;
        // The report edit and every page start from one layout inset inside the tab's display
        // area, so page controls occupy the same region as the report.
        const PEL_MSW_CONFIG_LAYOUT layout =
            pelMswConfigInsetLayout(unit, {area.x, area.y, area.width, area.height});
        context_.reportEdit =
            toolkit.addControl(context_.window, DialogControlKind::Report, u"",
                               {layout.x, layout.y, layout.width, layout.height}, false);
        // Each page gets the toolkit, window, tab and parent before init, because init builds
        // controls through the helpers, which read these fields. Each page gets its own copy of
        // the layout, which its helpers then advance.
        forEachPage(context_.dialog, [&](PEL_MSW_CONFIG_PAGE* page) {
            page->toolkit = &toolkit;
            page->window = context_.window;
            page->tab = context_.tab;
            page->parent = context_.window;
            page->layout = layout;
            page->init(page, useDefaults);
        });
    }

private:
    // Writes default=1 before anything else, so later runs load saved values. The report is logged
    // with its header and filled into no edit (control 0). result becomes PEL_OK before the close
    // is posted, because close reads it to decide whether the pages save.
    void accept() {
        platform::os::writePrivateProfileString(context_.section, u"default", u"1",
                                                context_.settingsPath);
        pelMswConfigBuildReport(&context_, u"Configuration Lists.\r\n", true, 0);
        context_.result = PEL_OK;
        context_.toolkit->postClose(context_.window);
    }

    PEL_MSW_CONFIG_CONTEXT& context_;
};

// The events of a sub-dialog, handed to its procedure.
class SubDialog final : public platform::window::DialogEvents {
public:
    SubDialog(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONFIG_SUB_PROC procedure, void* user)
        : page_(page), procedure_(procedure), user_(user) {}

    // Each event is forwarded to the procedure with the page and user pointer it was built with.
    // Timers pass their id as code, and close passes zeros. The loop keeps running until the
    // procedure calls pelMswConfigEndSubDialog.
    void command(uint32_t code, PEL_MSW_CONTROL control) override {
        procedure_(page_, PEL_MSW_CONFIG_SUB_COMMAND, code, control, user_);
    }
    void timer(uint32_t id) override { procedure_(page_, PEL_MSW_CONFIG_SUB_TIMER, id, 0, user_); }
    void close() override { procedure_(page_, PEL_MSW_CONFIG_SUB_CLOSE, 0, 0, user_); }

private:
    PEL_MSW_CONFIG_PAGE* page_;
    PEL_MSW_CONFIG_SUB_PROC procedure_;
    void* user_;
};

platform::window::DialogRect toDialogRect(const PEL_MSW_CONFIG_RECT& r) {
    return {r.x, r.y, r.width, r.height};
}

// Builds into page->parent rather than page->window, so controls land in a sub-dialog while one
// runs. A null text becomes empty.
PEL_MSW_CONTROL addToPage(PEL_MSW_CONFIG_PAGE* page, DialogControlKind kind, const char16_t* text,
                          const PEL_MSW_CONFIG_RECT& rect) {
    return page->toolkit->addControl(page->parent, kind, text ? text : u"", toDialogRect(rect));
}

// A display is named but the dialog cannot be drawn on it (its font missing): the log and
// standard error say why before the saved settings are taken.
void reportDialogNotShown(const std::string& reason) {
    // Formats into a fixed buffer of kPelReportMaxText units; the UTF-8 reason is converted to
    // UTF-16 for %ls.
    char16_t line[kPelReportMaxText];
    pelSprintf(line, kPelReportMaxText,
               u"Message: [pelMswConfigRun] the settings dialog cannot be shown: %ls. The saved "
               u"settings are used.",
               platform::os::utf8ToUtf16(reason).c_str());
    pelReportText(PEL_REPORT_MESSAGE, line);
    pelReportDefaultSink(PEL_REPORT_WARNING, line);
}

}  // namespace

// Value-initialises every field, then links the pages through PEL_MSW_CONFIG_PAGE::link, so the
// list's elements are page pointers.
void pelMswConfigInitDialog(PEL_MSW_CONFIG* dialog) {
    *dialog = PEL_MSW_CONFIG{};
    pelListInit(&dialog->pages, offsetof(PEL_MSW_CONFIG_PAGE, link), nullptr, nullptr);
}

void pelMswConfigSetToolkitOverride(DialogToolkit* toolkit) { toolkitOverride = toolkit; }

// A shown run uses the override when one is set; otherwise it tries to open the SDL toolkit. Any
// remaining case, hidden or with no display, runs headless with show false, so the dialog accepts
// itself.
PEL_STATUS pelMswConfigRun(PEL_MSW_CONFIG* dialog, bool show) {
    if (show && toolkitOverride) return pelMswConfigRunWith(dialog, true, *toolkitOverride);
    if (show) {
        std::string failure;
        if (std::unique_ptr<DialogToolkit> display =
                platform::window::SdlDialogToolkit::open(&failure))
            return pelMswConfigRunWith(dialog, true, *display);
        // An empty failure string carries no reason, and nothing is reported for it.
        if (!failure.empty()) reportDialogNotShown(failure);
    }
    // Hidden, or no display to show it on: accepted at once with the saved settings.
    platform::window::HeadlessDialogToolkit headless(kHeadlessUnit);
    return pelMswConfigRunWith(dialog, false, headless);
}

// result starts as PEL_E_IO and changes only when OK is accepted. The section falls back to
// "Config" when null or empty. The pages' dialog-owned fields are reset before any callback runs,
// so nothing from an earlier run is left in them.
PEL_STATUS pelMswConfigRunWith(PEL_MSW_CONFIG* dialog, bool show, DialogToolkit& toolkit) {
    PEL_MSW_CONFIG_CONTEXT context{};
    context.result = PEL_E_IO;
    context.dialog = dialog;
    context.section = dialog->section && dialog->section[0] ? dialog->section : u"Config";
    // The path is written into the context's buffer and each page points at that buffer, so
    // page->settingsPath stays valid only during this run.
    pelMswGetSettingsFilePath(context.settingsPath);
    context.show = show;
    context.toolkit = &toolkit;
    forEachPage(dialog, [&](PEL_MSW_CONFIG_PAGE* page) {
        page->dialog = dialog;
        page->tabIndex = 0;
        page->settingsPath = context.settingsPath;
        page->section = context.section;
        page->toolkit = nullptr;
        page->window = 0;
        page->tab = 0;
        page->parent = 0;
        page->layout = PEL_MSW_CONFIG_LAYOUT{};
    });

    pelReportUnreadableFile("pelMswConfigRun", u"settings file", context.settingsPath);
    // The accepted dialog and its pages save key by key; a failed save is reported once.
    const platform::os::ProfileWriteWatch saves;

    MainDialog events(context);
    // The window's client size comes from the same frame that create uses to place the tab and
    // buttons.
    const PEL_MSW_CONFIG_FRAME frame = pelMswConfigFrame(toolkit.unit());
    context.window = toolkit.createWindow(dialog->caption ? dialog->caption : u"",
                                          frame.clientWidth, frame.clientHeight, 0, &events);
    if (!context.window) {
        // The pages are closed unaccepted, so that they release what they hold.
        closePages(dialog, false);
        return PEL_E_CREATE;
    }
    events.create();
    // In a hidden run an OK click is queued before the loop starts, so runModal delivers it and
    // the dialog accepts and closes with no input. It is posted after create because context.ok is
    // set there.
    if (!show) toolkit.postCommand(context.window, platform::window::kDialogClicked, context.ok);
    // Sets the first visibility state by hand, as if the tab had just changed, before the loop
    // runs. If the information tab is selected, this also fills the report.
    events.tabChanged(context.tab);
    if (show) {
        toolkit.showWindow(context.window, true);
        toolkit.activateWindow(context.window);
    }
    toolkit.runModal(context.window);
    toolkit.destroyWindow(context.window);
    // Pages still listed (a loop ended without a close) are closed unaccepted.
    closePages(dialog, false);
    // Checked only after the final closePages, so saves made by pages closed there are covered as
    // well.
    if (saves.error() != 0) pelReportWriteFailed(saves.path().c_str(), saves.error());
    return context.result;
}

// width and height are scaled by the toolkit's unit. The page's parent and layout are switched to
// the new window for the CREATE message and the loop, then restored, so later helper calls build
// into the main dialog again. The owner stays disabled while the sub-dialog runs.
int pelMswConfigRunSubDialog(PEL_MSW_CONFIG_PAGE* page, const char16_t* title, int32_t width,
                             int32_t height, PEL_MSW_CONFIG_SUB_PROC procedure, void* user) {
    DialogToolkit& toolkit = *page->toolkit;
    const int32_t unit = toolkit.unit();
    const PEL_MSW_DIALOG_WINDOW owner = page->parent;
    const PEL_MSW_DIALOG_WINDOW savedParent = page->parent;
    const PEL_MSW_CONFIG_LAYOUT savedLayout = page->layout;
    SubDialog events(page, procedure, user);
    const int32_t clientWidth = pelMswConfigScale(unit, width);
    const int32_t clientHeight = pelMswConfigScale(unit, height);
    const PEL_MSW_DIALOG_WINDOW window =
        toolkit.createWindow(title ? title : u"", clientWidth, clientHeight, owner, &events);
    // Returns before the page is touched, so a failed creation leaves its parent and layout
    // unchanged.
    if (!window) return 0;
    page->parent = window;
    page->layout = pelMswConfigInsetLayout(unit, {0, 0, clientWidth, clientHeight});
    // CREATE is sent only after parent and layout point at the new window, so the procedure's
    // helper calls place controls there, starting from a layout inset from its whole client area.
    procedure(page, PEL_MSW_CONFIG_SUB_CREATE, 0, 0, user);
    toolkit.enableWindow(owner, false);
    toolkit.showWindow(window, true);
    toolkit.activateWindow(window);
    // Returns after the procedure calls pelMswConfigEndSubDialog, which posts a quit.
    toolkit.runModal(window);
    toolkit.enableWindow(owner, true);
    toolkit.showWindow(window, false);
    toolkit.destroyWindow(window);
    toolkit.activateWindow(owner);
    page->parent = savedParent;
    page->layout = savedLayout;
    return 1;
}

// The quit goes to the toolkit, so it ends whichever runModal loop is innermost: from a sub-dialog
// procedure, that is the sub-dialog's loop.
void pelMswConfigEndSubDialog(PEL_MSW_CONFIG_PAGE* page) { page->toolkit->postQuit(); }

// Builds the text in order: header, the dialog's report header, the platform block, then each
// page's part. Each page writes into a zeroed buffer of PEL_MSW_CONFIG_PAGE_REPORT_MAX units, so a
// page that writes nothing adds an empty string.
std::u16string pelMswConfigBuildReport(PEL_MSW_CONFIG_CONTEXT* context, const char16_t* header,
                                       bool log, PEL_MSW_CONTROL reportEdit) {
    std::u16string text = header ? header : u"";
    if (context->dialog->reportHeader) text += context->dialog->reportHeader;
    char16_t platform[PEL_MSW_CONFIG_PLATFORM_MAX];
    pelMswConfigFormatPlatform(platform, PEL_MSW_CONFIG_PLATFORM_MAX, pelMswConfigGatherPlatform());
    text += platform;
    forEachPage(context->dialog, [&](PEL_MSW_CONFIG_PAGE* page) {
        char16_t part[PEL_MSW_CONFIG_PAGE_REPORT_MAX] = {};
        page->report(part, PEL_MSW_CONFIG_PAGE_REPORT_MAX, page);
        text += part;
    });
    if (log) pelReportText(PEL_REPORT_INFORMATION, text.c_str());
    // A reportEdit of 0 means there is no control to fill.
    if (reportEdit) context->toolkit->setText(reportEdit, text);
    return text;
}

// Each add helper asks layout.h's placement function for the rectangle and then creates the
// control in page->parent.
PEL_MSW_CONTROL pelMswConfigAddLabel(PEL_MSW_CONFIG_PAGE* page, int32_t lines,
                                     const char16_t* text) {
    return addToPage(page, DialogControlKind::Label, text,
                     pelMswConfigPlaceLabel(&page->layout, lines));
}

PEL_MSW_CONTROL pelMswConfigAddEdit(PEL_MSW_CONFIG_PAGE* page) {
    return addToPage(page, DialogControlKind::Edit, u"", pelMswConfigPlaceEdit(&page->layout));
}

PEL_MSW_CONTROL pelMswConfigAddCombo(PEL_MSW_CONFIG_PAGE* page) {
    return addToPage(page, DialogControlKind::Combo, u"", pelMswConfigPlaceCombo(&page->layout));
}

PEL_MSW_CONTROL pelMswConfigAddCheck(PEL_MSW_CONFIG_PAGE* page, const char16_t* text) {
    return addToPage(page, DialogControlKind::Check, text, pelMswConfigPlaceCheck(&page->layout));
}

void pelMswConfigAddEditButton(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL* button,
                               PEL_MSW_CONTROL* edit) {
    const PEL_MSW_CONFIG_EDIT_BUTTON placed = pelMswConfigPlaceEditButton(&page->layout);
    *edit = addToPage(page, DialogControlKind::Edit, u"", placed.edit);
    *button = addToPage(page, DialogControlKind::Button, u"", placed.button);
}

void pelMswConfigAddKeyRow(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL* button1,
                           PEL_MSW_CONTROL* edit1, PEL_MSW_CONTROL* button2,
                           PEL_MSW_CONTROL* edit2) {
    const PEL_MSW_CONFIG_KEY_ROW row = pelMswConfigPlaceKeyRow(&page->layout);
    *button1 = addToPage(page, DialogControlKind::Button, u"", row.button1);
    *edit1 = addToPage(page, DialogControlKind::Edit, u"", row.edit1);
    *button2 = addToPage(page, DialogControlKind::Button, u"", row.button2);
    *edit2 = addToPage(page, DialogControlKind::Edit, u"", row.edit2);
}

PEL_MSW_CONTROL pelMswConfigAddButton(PEL_MSW_CONFIG_PAGE* page, const char16_t* text) {
    return addToPage(page, DialogControlKind::Button, text, pelMswConfigPlaceButton(&page->layout));
}

void pelMswConfigAddOkCancel(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL* ok,
                             PEL_MSW_CONTROL* cancel) {
    const PEL_MSW_CONFIG_OK_CANCEL placed = pelMswConfigPlaceOkCancel(page->layout);
    *ok = addToPage(page, DialogControlKind::Button, u"OK", placed.ok);
    *cancel = addToPage(page, DialogControlKind::Button, u"キャンセル", placed.cancel);
}

// The combo helpers forward to the page's toolkit. The intptr_t data is the value pages attach to
// items, such as adapter numbers or mode indexes.
int pelMswComboAddItem(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL combo, const char16_t* text,
                       intptr_t data) {
    return page->toolkit->comboAdd(combo, text, data);
}

intptr_t pelMswComboGetSelectedData(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL combo) {
    return page->toolkit->comboSelectedData(combo);
}

void pelMswComboSelectByData(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL combo, intptr_t data) {
    page->toolkit->comboSelectByData(combo, data);
}

// Control 0 marks a control that was never created, for example a combo a page skipped; it is
// ignored rather than passed to the toolkit.
void pelMswConfigShowControl(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL control, bool visible) {
    if (control) page->toolkit->show(control, visible);
}

void pelMswConfigEnableControl(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL control, bool enabled) {
    if (control) page->toolkit->enable(control, enabled);
}
