// The timer report: entries found without case, created on first use, reset and cleared, and
// the printed summary.
#include <gtest/gtest.h>

#include "core/lib/Timer.h"
#include "tests/support/TestCommon.h"

namespace {

vxTimer Milliseconds(unsigned int ms) {
    vxTimer t;
    t.milliseconds = ms;
    return t;
}

TEST(TimerReport, PrintsEntriesAndTotal) {
    // The expectation below compares the whole of testCommon.printed, so output left by another
    // test must be gone first.
    testCommon.Reset();
    vxTimerReport report;
    report.SetReportName("Load");
    // Times go in as milliseconds and print as seconds with two decimals: 1500 gives 1.50, 250
    // gives 0.25, and their sum 1750 gives 1.75.
    const vxTimer a = Milliseconds(1500);
    const vxTimer b = Milliseconds(250);
    report.AddTime("maps", &a);
    report.AddTime("sounds", &b);
    report.PrintReport();
    EXPECT_EQ(testCommon.printed,
              "Timing Report for Load\n"
              "-------------------------------\n"
              "maps consumed  1.50 seconds\n"
              "sounds consumed  0.25 seconds\n"
              "Total time for report Load was  1.75\n\n");
}

TEST(TimerReport, EntriesAreFoundWithoutCaseAndMadeOnFirstUse) {
    vxTimerReport report;
    // An empty name is refused with -1 and takes no slot, so "first" still gets index 0.
    EXPECT_EQ(report.AddReport(""), -1);
    EXPECT_EQ(report.AddReport("first"), 0);
    EXPECT_EQ(report.GetTimer(0)->state, 1);
    EXPECT_EQ(report.GetTimer(0)->milliseconds, 0u);
    const vxTimer t = Milliseconds(40);
    // Both spellings add to entry 0, 40 + 40 = 80, and the name keeps its first spelling.
    report.AddTime("FIRST", &t);
    report.AddTime("First", &t);
    report.AddTime("second", &t);
    // Adds no entry, so the count stays at 2.
    report.AddTime("", &t);
    ASSERT_EQ(report.Num(), 2);
    EXPECT_STREQ(report.GetName(0), "first");
    EXPECT_EQ(report.GetTimer(0)->milliseconds, 80u);
    EXPECT_EQ(report.GetTimer(1)->milliseconds, 40u);
    // Reset zeroes the times but keeps the entries; Clear removes them.
    report.Reset();
    EXPECT_EQ(report.GetTimer(0)->milliseconds, 0u);
    EXPECT_EQ(report.Num(), 2);
    report.Clear();
    EXPECT_EQ(report.Num(), 0);
}

TEST(TimerReport, DefaultNameAndEmptyReport) {
    testCommon.Reset();
    vxTimerReport report;
    // A null name selects the default title.
    report.SetReportName(nullptr);
    report.PrintReport();
    EXPECT_EQ(testCommon.printed,
              "Timing Report for Timer Report\n"
              "-------------------------------\n"
              "Total time for report Timer Report was  0.00\n\n");
}

}  // namespace
