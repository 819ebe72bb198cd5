// End-to-end test of the program when memory runs out after start-up, while `q` builds a tree:
// it ends with status 1 and prints nothing more, as when a picture cannot be loaded, instead of
// aborting. The memory is taken away by a preloaded operator new that fails from a signal on,
// since the tree needs too little (under 100 KiB for any picture) for an address-space limit to
// hit it and nothing else.
#include "BmpWriter.h"
#include "Picture.h"
#include "ProgramTest.h"
#include "QuadModel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

class OutOfMemory : public ProgramTest {};

TEST_F(OutOfMemory, WhileBuildingATreeEndsWithStatusOne) {
    if (program.Emulated())
        GTEST_SKIP() << "the failing allocator is preloaded into native Linux programs only";
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's allocator must come before any preloaded one";
#endif
    Picture picture = Halves(64, 48);
    Demo demo(picture);
    std::string path = dir.File("picture.bmp");
    ASSERT_TRUE(WriteFile(path, Bmp24(picture)));
    run.environment = {"LD_PRELOAD=" FAIL_NEW_LIBRARY};
    ASSERT_TRUE(Start({path})) << run.error;
    ASSERT_NE(WaitForWindow(), Window(0)) << State();
    std::string why;
    ASSERT_TRUE(WaitForContents(x, w, demo.Window(), kShowPatience, &why)) << why;

    // One tree first, built with memory, then none.
    ASSERT_TRUE(Press('q'));
    demo.PressQ();
    ASSERT_TRUE(Printed(demo.printed));
    ASSERT_EQ(kill(run.pid, SIGUSR1), 0);
    ASSERT_TRUE(WaitUntil([&] { return run.Stderr().find("new fails\n") != std::string::npos; },
                          kOutputPatience))
        << State();
    ASSERT_TRUE(Press('q'));
    ASSERT_TRUE(run.WaitExit(kExitPatience)) << State();
    EXPECT_EQ(run.TermSignal(), 0) << State();
    EXPECT_EQ(run.ExitCode(), 1) << State();
    EXPECT_EQ(Stdout(), demo.printed);
}

} // namespace
