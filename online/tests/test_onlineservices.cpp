// The online services against a fake application: the release check that
// waits for the information check.

#include "online/ui/onlineservices.h"
#include "settings/globalsettings.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CFakeOnlineHost final : public IOnlineHost {
public:
    QWidget *window = nullptr;
    int releaseChecks = 0;

    QWidget *onlineWindow() const override { return window; }
    CGlobalSettings *onlineSettings() const override { return nullptr; }
    QString onlineProgramDir() const override { return QStringLiteral("/tmp/"); }
    void openWebDocument(const QString &) override {}
    bool activateStartPage() override { return false; }
    void openStartPage() override {}
    void postFrameCommand(int) override {}
    void postReleaseCheck() override { ++releaseChecks; }
};

struct OnlineServices : ::testing::Test {
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char arg0[] = "test_onlineservices";
        static char *argv[] = {arg0, nullptr};
        static QApplication *a = new QApplication(argc, argv);
        (void)a;
    }
};

// A release check left pending at start-up is posted once the information
// check succeeded, and only once; without a main window it stays pending
// for a later success.
TEST_F(OnlineServices, PendingReleaseCheckIsPostedOnceWithAWindow)
{
    struct SCase {
        const char *name;
        bool pending;
        bool window;
        int postsAfterTwoSuccesses;
        bool stillPending;
    };
    const SCase cases[] = {
        {"pending with a window", true, true, 1, false},
        {"pending without a window", true, false, 0, true},
        {"nothing pending", false, true, 0, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CFakeOnlineHost host;
        std::unique_ptr<QWidget> window(c.window ? new QWidget : nullptr);
        host.window = window.get();
        COnlineServices services(host);
        services.releaseCheckPending = c.pending;
        services.onInformationCheckSucceeded();
        services.onInformationCheckSucceeded();
        EXPECT_EQ(host.releaseChecks, c.postsAfterTwoSuccesses);
        EXPECT_EQ(services.releaseCheckPending, c.stillPending);
    }
}

}  // namespace
