// The test programs' main: GoogleTest's, except that a run in which every
// test that ran was skipped (no camera here, a foreign allocator, a missing
// locale) exits with the skip code, so that CTest shows it as skipped, not
// passed.
#include "skip_code.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    // A skip in a global environment's set-up skips every test but counts them as passed.
    const bool everySkipped = run.ad_hoc_test_result().Skipped() ||
                              (run.successful_test_count() == 0 && run.skipped_test_count() > 0);
    if (result == 0 && everySkipped)
        return tarvoSkipCode;
    return result;
}
