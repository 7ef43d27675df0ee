#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cloud/WebView.hpp"
#include "core/Preferences.hpp"
#include "core/UserFolders.hpp"
#include "support/ScopedEnvironment.hpp"

namespace qr {
namespace {

// The base directory variables count only with an absolute path; any other
// value is ignored, and the default under the home folder takes its place.
// Every folder of the program follows: its data (the favourites, the web
// view's data) and its preferences.
TEST(UserFolders, ARelativeBaseDirectoryIsIgnored) {
    const test::ScopedEnvironment home("HOME", "/home/tester");
    const char* homeData = "/home/tester/.local/share/quillon-remote";
    const char* homeConfig = "/home/tester/.config";
    struct Case {
        std::optional<std::string> value;
        const char* data;
        const char* config;
    };
    for (const Case& c : {
             Case{std::nullopt, homeData, homeConfig},
             Case{"", homeData, homeConfig},
             Case{"relative", homeData, homeConfig},
             Case{"./here/", homeData, homeConfig},
             Case{"../up", homeData, homeConfig},
             Case{"~/data", homeData, homeConfig},
             Case{"/srv/base", "/srv/base/quillon-remote", "/srv/base"},
             Case{"/srv/base/", "/srv/base/quillon-remote", "/srv/base"},
         }) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        const test::ScopedEnvironment data("XDG_DATA_HOME", c.value);
        const test::ScopedEnvironment config("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ(applicationDataFolder().toStdString(), c.data);
        EXPECT_EQ(webViewDataFolder(), std::string(c.data) + "/WebView");
        EXPECT_EQ(userConfigFolder().toStdString(), c.config);
        EXPECT_EQ(Preferences::defaultFile().toStdString(),
                  std::string(c.config) + "/quillon-remote/preferences.ini");
    }
}

}  // namespace
}  // namespace qr
