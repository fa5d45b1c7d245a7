/*
 * Checks the report path. pelReport formats its arguments into UTF-16 text and hands it to the
 * sink under a recursive lock; for an error, the exit hook runs after the lock is released.
 * ReportCapture records what the sink gets and makes the hook throw FatalReport. Without it, the
 * default sink writes to standard error and the default hook exits. The last test checks that core
 * start-up and shutdown can be repeated.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "framework/core/core.h"
#include "framework/core/jobs.h"
#include "framework/core/report.h"
#include "tests/framework/support/report_capture.h"

namespace {

using tessera::test::FatalReport;
using tessera::test::ReportCapture;

TEST(Report, FormatsAndHandsTheTextToTheSink) {
    ReportCapture capture;
    // %s takes a narrow string and %ls a UTF-16 one.
    pelReport(PEL_REPORT_DEBUG, u"Debug: [%s] %d %ls", "Config::init", 42, u"ok");
    ASSERT_EQ(ReportCapture::entries().size(), 1u);
    EXPECT_EQ(ReportCapture::entries()[0].level, PEL_REPORT_DEBUG);
    EXPECT_EQ(ReportCapture::entries()[0].text, u"Debug: [Config::init] 42 ok");
}

TEST(Report, LevelZeroRunsTheExitHookAfterTheSink) {
    ReportCapture capture;
    EXPECT_THROW(pelReportText(PEL_REPORT_ERROR, u"Error: [x] fatal"), FatalReport);
    ASSERT_EQ(ReportCapture::entries().size(), 1u);
    EXPECT_EQ(ReportCapture::entries()[0].text, u"Error: [x] fatal");
    // The lock was released before the hook threw: reporting still works.
    pelReportText(PEL_REPORT_WARNING, u"after");
    EXPECT_EQ(ReportCapture::entries().size(), 2u);
}

TEST(Report, LockHolderReportsAgainWhileOtherThreadsWait) {
    ReportCapture capture;
    pelReportLock();
    // The other thread blocks until the holder unlocks, so the holder's report comes first and the
    // other's only after the unlock.
    std::thread other([] { pelReportText(PEL_REPORT_MESSAGE, u"other"); });
    pelReportText(PEL_REPORT_MESSAGE, u"holder");  // recursive: the holder may report
    EXPECT_EQ(ReportCapture::entries().size(), 1u);
    pelReportUnlock();
    other.join();
    ASSERT_EQ(ReportCapture::entries().size(), 2u);
    EXPECT_EQ(ReportCapture::entries()[0].text, u"holder");
    EXPECT_EQ(ReportCapture::entries()[1].text, u"other");
}

TEST(Report, OverlongMessageIsCutAt1024Units) {
    ReportCapture capture;
    const std::u16string path(2000, u'p');
    // A 2000-unit path; the text is cut to 1024 units and keeps its start.
    EXPECT_THROW(pelReport(PEL_REPORT_ERROR, u"Error: [%s] %ls", "open", path.c_str()),
                 FatalReport);
    ASSERT_EQ(ReportCapture::entries().size(), 1u);
    const std::u16string& text = ReportCapture::entries()[0].text;
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.substr(0, 14), u"Error: [open] ");
}

// The default sink, which a null sink restores: errors and warnings reach a player's terminal,
// the lower levels only a developer who asks for the debugger output.
TEST(Report, DefaultSinkWritesErrorsAndWarningsAndTheRestOnlyWhenAsked) {
    { ReportCapture capture; }
    struct Case {
        int32_t level;
        const char* debugOutput;
        bool written;
    };
    const Case cases[] = {
        {PEL_REPORT_WARNING, nullptr, true},      {PEL_REPORT_MESSAGE, nullptr, false},
        {PEL_REPORT_INFORMATION, nullptr, false}, {PEL_REPORT_DEBUG, nullptr, false},
        {PEL_REPORT_MESSAGE, "1", true},          {PEL_REPORT_DEBUG, "1", true},
    };
    for (const Case& c : cases) {
        // Labels each failure with its case.
        SCOPED_TRACE(testing::Message() << "level " << c.level << " asked " << !!c.debugOutput);
        if (c.debugOutput) {
            setenv("TESSERA_DEBUG_OUTPUT", c.debugOutput, 1);
        } else {
            unsetenv("TESSERA_DEBUG_OUTPUT");
        }
        testing::internal::CaptureStderr();
        pelReportText(c.level, u"Message: [t] \u3042");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.written ? "Message: [t] \xE3\x81\x82\n" : "");
    }
    unsetenv("TESSERA_DEBUG_OUTPUT");
    // An error reaches standard error before the default hook would end the process.
    testing::internal::CaptureStderr();
    // The sink is called directly, so no exit hook runs.
    pelReportDefaultSink(PEL_REPORT_ERROR, u"Error: [t] x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: [t] x\n");
}

TEST(Report, CheckAllocReportsNullAndPassesPointersThrough) {
    ReportCapture capture;
    int value = 0;
    EXPECT_EQ(pelCheckAlloc(&value), &value);
    EXPECT_TRUE(ReportCapture::entries().empty());
    // A null pointer gives a fatal out-of-memory report.
    EXPECT_THROW(pelCheckAlloc(static_cast<int*>(nullptr)), FatalReport);
    ASSERT_EQ(ReportCapture::entries().size(), 1u);
    EXPECT_EQ(ReportCapture::entries()[0].text, u"Error: Out of memory.");
}

// A null sink and a null hook restore the defaults, and the default hook ends the process with
// code 1 after the text reaches standard error.
TEST(ReportDeathTest, DefaultExitHookEndsTheProcessWithCode1) {
    EXPECT_EXIT(
        {
            pelReportSetSink(nullptr);
            pelReportSetExitHook(nullptr);
            pelReportText(PEL_REPORT_ERROR, u"Error: [t] the end");
        },
        testing::ExitedWithCode(1), "Error: \\[t\\] the end");
}

TEST(Core, InitializeAndFinalizeAreIdempotent) {
    // A second initialize or finalize changes nothing; the jobs use as many processors as
    // pelGetProcessorCount reports, and SSE2 must be present.
    pelInitialize();
    pelInitialize();
    EXPECT_TRUE(pelJobsRunning());
    EXPECT_EQ(pelJobsProcessorCount(), pelGetProcessorCount());
    EXPECT_GE(pelGetProcessorCount(), 1u);
    EXPECT_EQ(pelGetProcessorFeatures() & PEL_PROCESSOR_SSE2, PEL_PROCESSOR_SSE2);
    pelFinalize();
    EXPECT_FALSE(pelJobsRunning());
    pelFinalize();
    EXPECT_FALSE(pelJobsRunning());
}

}  // namespace
