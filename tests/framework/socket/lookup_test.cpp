/*
 * Tests of the name-lookup records, driven through the fixture's gated resolver. A request hands
 * back a record whose worker resolves the name, and finish takes the answer out. The tests check
 * the record's flags while it is requested, resolving, cancelled or finished. They also check that
 * an idle record is reused before another is made, and that finalizing the socket module ends the
 * workers, waiting for one still inside the resolver.
 */
#include "framework/socket/lookup.h"

#include <gtest/gtest.h>

#include "platform/net/winsock.h"
#include "tests/framework/socket/socket_fixture.h"

namespace framework::socket::testing {
namespace {

using LookupTest = SocketModule;

// Once the answer is taken the flags read zero, so the same record goes to the next request and
// the record count stays at one.
TEST_F(LookupTest, FinishedLookupHandsOutItsResultOnceAndTurnsIdle) {
    PEL_LOOKUP* found = pelLookupRequest("host");
    EXPECT_EQ(finish(found), 0x7F000001u);
    EXPECT_EQ(pelLookupGetFlags(found), 0u);
    PEL_LOOKUP* missing = pelLookupRequest("missing");
    EXPECT_EQ(missing, found);  // the idle record and its worker serve the next request
    // A name the resolver does not know comes back as kInaddrNone.
    EXPECT_EQ(finish(missing), platform::net::kInaddrNone);
    EXPECT_EQ(pelLookupGetRecordCount(), 1u);
}

// pelLookupAllAnswered stays false from the request until the worker has stored its answer, not
// until that answer is taken.
TEST_F(LookupTest, AllAnsweredOnceNoWorkerHasANameToResolve) {
    EXPECT_TRUE(pelLookupAllAnswered());
    PEL_LOOKUP* slow = pelLookupRequest("slow.example");
    EXPECT_FALSE(pelLookupAllAnswered()) << "requested";
    resolver().waitEntered(1);
    EXPECT_FALSE(pelLookupAllAnswered()) << "resolving";
    resolver().openGate();
    while (!pelLookupAllAnswered()) std::this_thread::yield();
    // Answered but not yet taken: PEL_LOOKUP_FINISHED is the only flag set.
    EXPECT_EQ(pelLookupGetFlags(slow), PEL_LOOKUP_FINISHED) << "answered, not yet taken";
    EXPECT_EQ(finish(slow), 0x7F000001u);
}

TEST_F(LookupTest, CancelDuringResolveLeavesTheRecordCleanForReuse) {
    PEL_LOOKUP* slow = pelLookupRequest("slow.example");
    resolver().waitEntered(1);
    // Cancelling while the worker is inside the resolver adds the cancel flag beside the resolving
    // flag rather than clearing it.
    pelLookupCancel(slow);
    EXPECT_EQ(pelLookupGetFlags(slow), PEL_LOOKUP_RESOLVING | PEL_LOOKUP_CANCELLED);
    resolver().openGate();
    while (pelLookupGetFlags(slow) != 0) std::this_thread::yield();

    // Flags at zero mean the worker dropped the cancelled answer, so the record is idle and is
    // reused.
    PEL_LOOKUP* next = pelLookupRequest("missing");
    EXPECT_EQ(next, slow);
    // The cancelled answer was never handed out: the new request's own result arrives.
    EXPECT_EQ(finish(next), platform::net::kInaddrNone);
}

// A request made while the first record is busy gets a second one; once both are finished the next
// request reuses the first, so the count stays at two.
TEST_F(LookupTest, ConcurrentRequestsUseTwoRecordsAndAThirdReusesTheFirst) {
    PEL_LOOKUP* first = pelLookupRequest("slow.one");
    resolver().waitEntered(1);
    PEL_LOOKUP* second = pelLookupRequest("slow.two");
    EXPECT_NE(first, second);
    resolver().waitEntered(2);
    resolver().openGate();
    finish(first);
    finish(second);
    EXPECT_EQ(pelLookupRequest("host"), first);
    EXPECT_EQ(pelLookupGetRecordCount(), 2u);
}

TEST_F(LookupTest, ShutdownWaitsForAWorkerInsideTheResolver) {
    PEL_LOOKUP* slow = pelLookupRequest("slow.example");
    resolver().waitEntered(1);
    // The resolver returns only once shut-down has told its record to stop, so shut-down has
    // seen it busy and must wait for it to come back.
    resolver().releaseOnStop(slow);
    pelSocketFinalize();
    // One return from the resolver shows that finalize waited for the busy worker instead of
    // leaving it behind.
    EXPECT_EQ(resolver().returnedCount(), 1);
    EXPECT_EQ(pelLookupGetRecordCount(), 0u);
}

TEST_F(LookupTest, ShutdownEndsIdleWorkers) {
    finish(pelLookupRequest("host"));
    pelSocketFinalize();
    EXPECT_EQ(pelLookupGetRecordCount(), 0u);
}

// With worker start forced to fail, the request returns null and keeps no record.
TEST_F(LookupTest, NoRequestWhenTheWorkerCannotStart) {
    pelLookupFailWorkerStart(true);
    EXPECT_EQ(pelLookupRequest("host"), nullptr);
    EXPECT_EQ(pelLookupGetRecordCount(), 0u);
}

}  // namespace
}  // namespace framework::socket::testing
