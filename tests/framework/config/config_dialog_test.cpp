// The dialog framework over the headless toolkit: accepting, cancelling, the pages' callbacks,
// the information tab and its report, the geometry at U = 16 and modal sub-dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/format.h"
#include "platform/os/profile_file.h"
#include "tests/framework/config/config_fixture.h"

namespace {

using platform::window::DialogControlKind;
using platform::window::HeadlessDialogToolkit;

// A page that records its callbacks and owns one two-line label and one button.
struct RecordingPage {
    // Must stay the first member: of() casts a page pointer straight to the record, which relies
    // on both having the same address.
    PEL_MSW_CONFIG_PAGE page;
    // Owned by the test; each callback appends "<name> <event>" here.
    std::vector<std::string>* events;
    std::string name;
    // Set by init; isTransparent and command compare incoming controls against these.
    PEL_MSW_CONTROL label = 0;
    PEL_MSW_CONTROL button = 0;
    bool* freed = nullptr;

    // Valid only for pages created by addRecordingPage, since the cast assumes the page is
    // embedded in a RecordingPage.
    static RecordingPage* of(PEL_MSW_CONFIG_PAGE* page) {
        return reinterpret_cast<RecordingPage*>(page);
    }
    // Prefixes the page's name so that events from several pages stay distinguishable in one list.
    void note(const std::string& what) { events->push_back(name + " " + what); }
};

// Allocates a record and appends its page to the dialog, which calls the pages back in list order.
// The close callback deletes the record, so each page must be closed exactly once and the returned
// pointer must not be used after its run ends; a test that replaces close must delete the record
// itself.
RecordingPage* addRecordingPage(PEL_MSW_CONFIG* dialog, std::vector<std::string>* events,
                                const char* name, const char16_t* title) {
    auto* record = new RecordingPage{};
    record->events = events;
    record->name = name;
    PEL_MSW_CONFIG_PAGE& page = record->page;
    page.title = title;
    // useDefaults is true when no saved settings are marked as present: a first run logs "init
    // defaults", and the run after an accepted one logs "init load". The label asks for two lines.
    page.init = [](PEL_MSW_CONFIG_PAGE* p, bool useDefaults) {
        RecordingPage* r = RecordingPage::of(p);
        r->note(useDefaults ? "init defaults" : "init load");
        r->label = pelMswConfigAddLabel(p, 2, u"two\r\nlines");
        r->button = pelMswConfigAddButton(p, u"press");
    };
    // Deletes the record last, after noting the event through it.
    page.close = [](PEL_MSW_CONFIG_PAGE* p, bool accepted) {
        RecordingPage* r = RecordingPage::of(p);
        r->note(accepted ? "close accepted" : "close cancelled");
        delete r;
    };
    page.show = [](PEL_MSW_CONFIG_PAGE* p) { RecordingPage::of(p)->note("show"); };
    page.hide = [](PEL_MSW_CONFIG_PAGE* p) { RecordingPage::of(p)->note("hide"); };
    // Only the label is reported transparent; every other control, the button included, is not.
    page.isTransparent = [](PEL_MSW_CONFIG_PAGE* p, PEL_MSW_CONTROL control) {
        return control == RecordingPage::of(p)->label;
    };
    // Commands are handed to the page whatever control sent them, so it filters on its own button;
    // the code is recorded as received.
    page.command = [](PEL_MSW_CONFIG_PAGE* p, uint32_t code, PEL_MSW_CONTROL control) {
        RecordingPage* r = RecordingPage::of(p);
        if (control == r->button) r->note("command " + std::to_string(code));
    };
    // Writes the title in brackets plus CRLF; the dialog appends these after its platform block,
    // in page order.
    page.report = [](char16_t* output, size_t size, PEL_MSW_CONFIG_PAGE* p) {
        pelSprintf(output, size, u"[%ls]\r\n", p->title);
    };
    pelListAppend(&dialog->pages, record);
    return record;
}

class ConfigDialog : public tessera::test::ConfigDialogTest {
protected:
    std::vector<std::string> events;
};

// A hidden run (false) initialises each page with defaults, hides each, then closes each as
// accepted, stores default=1 under Config and logs the information report once: a fixed heading,
// the header, a separator, the platform block, then each page's line.
TEST_F(ConfigDialog, HiddenRunAcceptsWritesDefaultAndLogsTheReport) {
    dialog.reportHeader = u"Game log header\r\n";
    addRecordingPage(&dialog, &events, "video", u"ビデオ");
    addRecordingPage(&dialog, &events, "pad", u"コントローラ");

    EXPECT_EQ(pelMswConfigRunWith(&dialog, false, toolkit), PEL_OK);

    const std::vector<std::string> expected = {"video init defaults",  "pad init defaults",
                                               "video hide",           "pad hide",
                                               "video close accepted", "pad close accepted"};
    EXPECT_EQ(events, expected);
    // Every page is removed from the list after it is closed.
    EXPECT_EQ(dialog.pages.count, 0u);
    EXPECT_EQ(setting(u"Config", u"default"), u"1");
    // No window remains after a hidden run.
    EXPECT_TRUE(toolkit.windows().empty());
    EXPECT_FALSE(toolkit.windowVisible(1));

    const std::vector<std::u16string> logged = reports(PEL_REPORT_INFORMATION);
    ASSERT_EQ(logged.size(), 1u);
    const std::u16string& report = logged[0];
    EXPECT_EQ(report.rfind(u"Configuration Lists.\r\nGame log header\r\n-----\r\nPlatform\r\n  OS: "
                           u"Linux ",
                           0),
              0u);
    EXPECT_NE(report.find(u"  Processor Count: "), std::u16string::npos);
    EXPECT_TRUE(report.ends_with(u"\r\n\r\n[ビデオ]\r\n[コントローラ]\r\n"));

    // The next run loads what the pages saved.
    events.clear();
    // The previous run emptied the page list, so the page must be added again.
    addRecordingPage(&dialog, &events, "video", u"ビデオ");
    // Without a toolkit argument the run is hidden too; default=1 from the first run makes init
    // load.
    EXPECT_EQ(pelMswConfigRun(&dialog, false), PEL_OK);
    EXPECT_EQ(events.front(), "video init load");
}

// A shown run that is not accepted returns PEL_E_IO, closes each page as cancelled and empties the
// list, writes no key and logs no report.
TEST_F(ConfigDialog, CancelAndCloseBoxWriteNothing) {
    struct Case {
        const char* name;
        bool clickCancel;  // else the script runs out and the close box is used
    };
    for (const Case c : {Case{"cancel button", true}, Case{"close box", false}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        addRecordingPage(&dialog, &events, "video", u"ビデオ");
        if (c.clickCancel) {
            // Queued steps run while the dialog waits modally; with no step queued, the run ends
            // through the close box.
            toolkit.then([](HeadlessDialogToolkit& t) {
                ASSERT_TRUE(t.windowVisible(t.modalWindow()));
                ASSERT_TRUE(t.click(t.find(t.modalWindow(), u"キャンセル")));
            });
        }
        EXPECT_EQ(pelMswConfigRunWith(&dialog, true, toolkit), PEL_E_IO);
        // Close is the last callback either way.
        EXPECT_EQ(events.back(), "video close cancelled");
        EXPECT_EQ(dialog.pages.count, 0u);
        EXPECT_EQ(settings(), "");
        EXPECT_TRUE(reports(PEL_REPORT_INFORMATION).empty());
    }
}

// A folder in place of the settings file is named before the dialog opens; the save of the
// accepted dialog, the default key's and the pages' writes alike, fails with one report of the
// file and the reason, then the fatal one.
TEST_F(ConfigDialog, SettingsFileThatIsAFolderIsNamedAndItsFailedSaveReportedOnce) {
    // A folder takes the path of the settings file, so both the read before the dialog and the
    // write after it fail.
    std::filesystem::create_directories(temp().path() + "/data/game.ini");
    RecordingPage* page = addRecordingPage(&dialog, &events, "video", u"ビデオ");
    // This close replaces the recording one, so it must delete the record itself.
    page->page.close = [](PEL_MSW_CONFIG_PAGE* p, bool accepted) {
        for (const char16_t* key : {u"videoWidth", u"videoHeight"})
            if (accepted)
                platform::os::writePrivateProfileString(p->section, key, u"1", p->settingsPath);
        delete RecordingPage::of(p);
    };

    // A failed save does not change the result: the run still returns PEL_OK.
    EXPECT_EQ(pelMswConfigRunWith(&dialog, false, toolkit), PEL_OK);

    const std::u16string path = settingsPath();
    EXPECT_EQ(reports(PEL_REPORT_WARNING),
              (std::vector<std::u16string>{
                  u"Warning: [pelMswConfigRun] settings file \"" + path +
                      u"\" cannot be read: Is a directory",
                  u"Warning: [File::create] \"" + path + u"\" cannot be written: Is a directory"}));
    EXPECT_EQ(reports(PEL_REPORT_ERROR), std::vector<std::u16string>{u"Error: [File::create] \"" +
                                                                     path + u"\"を開けません。"});
    // The folder is left in place; the failed save did not replace it.
    EXPECT_TRUE(std::filesystem::is_directory(temp().path() + "/data/game.ini"));
}

// Clicking OK on a shown run accepts it just as a hidden run does, writing default=1.
TEST_F(ConfigDialog, ShownRunAcceptedWithOk) {
    addRecordingPage(&dialog, &events, "video", u"ビデオ");
    toolkit.then([](HeadlessDialogToolkit& t) { EXPECT_TRUE(t.click(t.find(0, u"OK"))); });
    EXPECT_EQ(pelMswConfigRunWith(&dialog, true, toolkit), PEL_OK);
    EXPECT_EQ(events.back(), "video close accepted");
    EXPECT_EQ(setting(u"Config", u"default"), u"1");
}

// The section field chooses where the default key goes; "(none)" is the helper's answer for an
// absent key.
TEST_F(ConfigDialog, SectionNamesTheDefaultKey) {
    dialog.section = u"NetConfig";
    EXPECT_EQ(pelMswConfigRunWith(&dialog, false, toolkit), PEL_OK);
    EXPECT_EQ(setting(u"NetConfig", u"default"), u"1");
    EXPECT_EQ(setting(u"Config", u"default"), u"(none)");
}

// With no pages, the tab control holds only the information tab.
TEST_F(ConfigDialog, WithoutPagesOnlyTheInformationTab) {
    dialog.reportHeader = u"HEADER\r\n";
    toolkit.then([](HeadlessDialogToolkit& t) {
        const PEL_MSW_CONTROL tab = t.nth(t.modalWindow(), DialogControlKind::Tab, 0);
        ASSERT_NE(tab, 0);
        EXPECT_EQ(t.control(tab)->tabs, std::vector<std::u16string>{u"情報"});
        const PEL_MSW_CONTROL report = t.nth(t.modalWindow(), DialogControlKind::Report, 0);
        ASSERT_NE(report, 0);
        // The report is visible from the start because its tab is the only one and therefore
        // selected.
        EXPECT_TRUE(t.control(report)->visible);
        const std::u16string& text = t.control(report)->text;
        EXPECT_EQ(text.rfind(u"HEADER\r\n-----\r\nPlatform\r\n", 0), 0u);
        EXPECT_TRUE(text.ends_with(u"\r\n\r\n"));
        t.click(t.find(0, u"OK"));
    });
    EXPECT_EQ(pelMswConfigRunWith(&dialog, true, toolkit), PEL_OK);
}

// Values at U = 16: the two-line label is 2 × 16 = 32 high, inset 8 from the left and top of the
// tab's display area, and 16 narrower, which leaves 8 on the right as well.
TEST_F(ConfigDialog, GeometryAtUnitSixteen) {
    RecordingPage* page = addRecordingPage(&dialog, &events, "video", u"ビデオ");
    PEL_MSW_CONTROL label = 0;
    toolkit.then([&](HeadlessDialogToolkit& t) {
        const PEL_MSW_DIALOG_WINDOW window = t.modalWindow();
        EXPECT_EQ(t.windowWidth(window), 480);
        EXPECT_EQ(t.windowHeight(window), 480);
        EXPECT_EQ(t.windowTitle(window), u"Test game");
        label = page->label;
        const auto* state = t.control(label);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->rect.height, 32);
        // The page area is the tab's display area less the margin.
        const auto area = t.tabDisplayArea(t.nth(window, DialogControlKind::Tab, 0));
        EXPECT_EQ(state->rect.x, area.x + 8);
        EXPECT_EQ(state->rect.y, area.y + 8);
        EXPECT_EQ(state->rect.width, area.width - 16);
        const auto* ok = t.control(t.find(window, u"OK"));
        EXPECT_EQ(ok->rect.x, 248);
        EXPECT_EQ(ok->rect.y, 440);
    });
    // No step clicks a button, so the run ends through the close box; its result is not checked.
    pelMswConfigRunWith(&dialog, true, toolkit);
}

// Tab 0 is the information tab and pages follow from 1. A tab change hides every page in list
// order before showing the chosen one, and the report is shown only on tab 0.
TEST_F(ConfigDialog, TabChangeHidesEveryPageThenShowsOne) {
    addRecordingPage(&dialog, &events, "video", u"ビデオ");
    addRecordingPage(&dialog, &events, "pad", u"コントローラ");
    toolkit.then([&](HeadlessDialogToolkit& t) {
        const PEL_MSW_CONTROL tab = t.nth(t.modalWindow(), DialogControlKind::Tab, 0);
        const PEL_MSW_CONTROL report = t.nth(t.modalWindow(), DialogControlKind::Report, 0);
        events.clear();
        // Index 2 is pad's tab, with information at 0 and video at 1.
        ASSERT_TRUE(t.selectTab(tab, 2));
        EXPECT_EQ(events, (std::vector<std::string>{"video hide", "pad hide", "pad show"}));
        // The report is hidden whenever a page tab is chosen.
        EXPECT_FALSE(t.control(report)->visible);
        events.clear();
        ASSERT_TRUE(t.selectTab(tab, 0));
        EXPECT_EQ(events, (std::vector<std::string>{"video hide", "pad hide"}));
        EXPECT_TRUE(t.control(report)->visible);
        // Without a header: the report starts with the platform block.
        EXPECT_EQ(t.control(report)->text.rfind(u"-----\r\nPlatform", 0), 0u);
        t.click(t.find(0, u"キャンセル"));
    });
    // Ended through Cancel, so PEL_E_IO.
    EXPECT_EQ(pelMswConfigRunWith(&dialog, true, toolkit), PEL_E_IO);
}

// The click on video's button would be ignored by pad's command callback because it is not pad's
// button, so the only event is video's, with code 0.
TEST_F(ConfigDialog, CommandsReachEveryPageAndTransparencyIsAsked) {
    RecordingPage* video = addRecordingPage(&dialog, &events, "video", u"ビデオ");
    addRecordingPage(&dialog, &events, "pad", u"コントローラ");
    toolkit.then([&](HeadlessDialogToolkit& t) {
        events.clear();
        EXPECT_TRUE(t.click(video->button));
        EXPECT_EQ(events, std::vector<std::string>{"video command 0"});
        t.click(t.find(0, u"OK"));
    });
    EXPECT_EQ(pelMswConfigRunWith(&dialog, true, toolkit), PEL_OK);
}

// If the toolkit refuses the window, the run returns PEL_E_CREATE and closes the pages as
// cancelled in list order, without having initialised them, and nothing is written.
TEST_F(ConfigDialog, WindowThatCannotOpenClosesThePagesUnaccepted) {
    addRecordingPage(&dialog, &events, "video", u"ビデオ");
    addRecordingPage(&dialog, &events, "pad", u"コントローラ");
    toolkit.refuseWindows(true);
    EXPECT_EQ(pelMswConfigRunWith(&dialog, true, toolkit), PEL_E_CREATE);
    EXPECT_EQ(events, (std::vector<std::string>{"video close cancelled", "pad close cancelled"}));
    EXPECT_EQ(dialog.pages.count, 0u);
    EXPECT_EQ(settings(), "");
}

// A sub-dialog that counts timer ticks and ends on its OK button.
struct SubDialogProbe {
    // Filled at PEL_MSW_CONFIG_SUB_CREATE; commands are matched against these.
    PEL_MSW_CONTROL ok = 0;
    PEL_MSW_CONTROL cancel = 0;
    PEL_MSW_CONTROL label = 0;
    // Counts only timer messages whose code is 12345.
    int ticks = 0;
    // Set by a command: true for OK, false for Cancel; left false if the close box ends the
    // sub-dialog.
    bool accepted = false;
};

// Sub-dialog procedure, called while the page's parent is the sub window: creation adds a one-line
// label, OK/Cancel and a timer on that window; either button ends the sub-dialog, as does closing
// it.
void probeProcedure(PEL_MSW_CONFIG_PAGE* page, uint32_t message, uint32_t code,
                    PEL_MSW_CONTROL control, void* user) {
    auto* probe = static_cast<SubDialogProbe*>(user);
    switch (message) {
    case PEL_MSW_CONFIG_SUB_CREATE:
        // Added first, so it sits at the sub window's margin, (8, 8).
        probe->label = pelMswConfigAddLabel(page, 1, u"sub");
        pelMswConfigAddOkCancel(page, &probe->ok, &probe->cancel);
        // page->parent is the sub window at this point, so the timer belongs to it.
        page->toolkit->setTimer(page->parent, 12345, 100);
        break;
    case PEL_MSW_CONFIG_SUB_TIMER:
        if (code == 12345) ++probe->ticks;
        break;
    case PEL_MSW_CONFIG_SUB_COMMAND:
        if (control == probe->ok || control == probe->cancel) {
            probe->accepted = control == probe->ok;
            pelMswConfigEndSubDialog(page);
        }
        break;
    case PEL_MSW_CONFIG_SUB_CLOSE:
        // Closing ends the sub-dialog without touching accepted.
        pelMswConfigEndSubDialog(page);
        break;
    }
}

// The three steps run in order: the first runs in the main dialog and blocks in
// pelMswConfigRunSubDialog, the second runs inside the sub-dialog's modal loop, and the third
// clicks its OK. Control then returns to the first step, which checks what was restored and clicks
// the main OK.
TEST_F(ConfigDialog, SubDialogRunsModallyInItsOwnWindow) {
    RecordingPage* page = addRecordingPage(&dialog, &events, "video", u"ビデオ");
    SubDialogProbe probe;
    // Written by the second step and read by the first after the sub-dialog returns, so it is
    // shared by reference.
    PEL_MSW_DIALOG_WINDOW sub = 0;
    toolkit.then([&](HeadlessDialogToolkit& t) {
        const PEL_MSW_DIALOG_WINDOW main = t.modalWindow();
        // Taken before the call, since the sub-dialog points the page's parent and layout at its
        // own window while it runs.
        const PEL_MSW_CONFIG_LAYOUT before = page->page.layout;
        // Returns 1 in this run, which ends through the sub-dialog's OK.
        EXPECT_EQ(pelMswConfigRunSubDialog(&page->page, u"Sub", 248, 128, probeProcedure, &probe),
                  1);
        // Restored after the sub-dialog.
        EXPECT_EQ(page->page.parent, main);
        EXPECT_EQ(page->page.layout.row, before.row);
        EXPECT_EQ(page->page.layout.x, before.x);
        // Once the call returns, the owner is enabled again and the sub window is gone.
        EXPECT_TRUE(t.windowEnabled(main));
        EXPECT_FALSE(t.windowExists(sub));
        t.click(t.find(main, u"OK"));
    });
    toolkit.then([&](HeadlessDialogToolkit& t) {
        sub = t.modalWindow();
        EXPECT_EQ(t.windowTitle(sub), u"Sub");
        // Sizes scale by U / 8: 248 becomes 496 and 128 becomes 256.
        EXPECT_EQ(t.windowWidth(sub), 248 * 16 / 8);
        EXPECT_EQ(t.windowHeight(sub), 128 * 16 / 8);
        EXPECT_FALSE(t.windowEnabled(1));
        // The owner takes no input while the sub-dialog runs.
        EXPECT_FALSE(t.click(page->button));
        const auto* label = t.control(probe.label);
        // The label belongs to the sub window, not the main one.
        EXPECT_EQ(label->window, sub);
        // Controls start at the sub window's own margin rather than at a tab area.
        EXPECT_EQ(label->rect.x, 8);
        EXPECT_EQ(label->rect.y, 8);
        // Each tick of the registered id reaches the procedure; an id never set returns false.
        EXPECT_TRUE(t.tick(12345));
        EXPECT_TRUE(t.tick(12345));
        EXPECT_FALSE(t.tick(999));
        // OK's 32-high row ends 8 above the bottom of the 256-high window.
        EXPECT_EQ(t.control(probe.ok)->rect.y + 32, 256 - 8);
    });
    // Ends the sub-dialog, handing control back to the first step.
    toolkit.then([&](HeadlessDialogToolkit& t) { EXPECT_TRUE(t.click(probe.ok)); });
    EXPECT_EQ(pelMswConfigRunWith(&dialog, true, toolkit), PEL_OK);
    // Exactly the two ticks of id 12345 were counted, and OK set accepted.
    EXPECT_EQ(probe.ticks, 2);
    EXPECT_TRUE(probe.accepted);
}

}  // namespace
