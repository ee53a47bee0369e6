/*
 * Checks how views are made, docked and destroyed through the window registries. ClientWindowOf
 * makes a view on the first request for a window and class and returns the same one afterwards;
 * SetClientForm then puts it into the window's client panel in place of the view docked before.
 * CountingView appends each show and hide to one string, so a test compares their order as well as
 * their number.
 */
#include "tests/windows/WindowsFixture.h"

#include "topics/vdrHTMLTopic.h"
#include "topics/vdrRTFTopic.h"
#include "windows/vdrClientSite.h"

namespace vindra {
namespace {
using test::WindowsTest;

// A view that counts its show and hide events.
class CountingView : public TCustomClientSite {
 public:
  CountingView() {
    OnShow = [this](ui::Control&) { events += "show "; };
    OnHide = [this](ui::Control&) { events += "hide "; };
    auto& edit = Make<ui::Edit>("Edit");
    edit.SetParent(this);
    edit.SetTabStop(true);
  }
  std::string events;
};

TEST_F(WindowsTest, ViewsAreMadeOncePerWindowAndClassAndDockedOneAtATime) {
  Start("");
  TMainVdrWindow& w = Window();
  EXPECT_EQ(MainWindowOf(nullptr), nullptr);
  EXPECT_EQ(ClientWindowOf<CountingView>(nullptr), nullptr);
  EXPECT_EQ(MainWindowOf(engine.get()), &w);

  auto* a = ClientWindowOf<CountingView>(&w);
  auto* rtf = ClientWindowOf<TViewRTFWindow>(&w);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ClientWindowOf<CountingView>(&w), a);
  EXPECT_EQ(a->FMainWindow, &w);
  EXPECT_EQ(a->Parent(), nullptr);  // not docked yet
  w.Show();

  w.SetClientForm(a);
  EXPECT_EQ(a->Parent(), &w.pnlClientSite);
  EXPECT_EQ(a->events, "show ");
  EXPECT_EQ(w.ActiveControl(), a->FindComponent("edit"));
  w.SetClientForm(a);  // docking the docked view hides and shows it again
  EXPECT_EQ(a->events, "show hide show ");

  w.SetClientForm(rtf);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(w.pnlClientSite.Children(), std::vector<ui::Control*>{rtf});
  // Undocking leaves a view registered, so the hidden one still counts beside rtf.
  EXPECT_EQ(ClientWindows()->Count(), 2);

  w.Hide();  // the docked view hears of it
  engine.reset();
  EXPECT_EQ(ClientWindows(), nullptr);  // gone with its last view
}

TEST_F(WindowsTest, DestroyingAWindowDestroysExactlyItsOwnViews) {
  Start("");
  // A local, so it is destroyed before TearDown unloads the units.
  tVindraEngine other(dir.File("Vindra.ini"));
  ClientWindowOf<CountingView>(&Window());
  ClientWindowOf<TViewRTFWindow>(MainWindowOf(&other));
  engine.reset();
  // The view of the other engine keeps the registry alive.
  ASSERT_NE(ClientWindows(), nullptr);
  EXPECT_EQ(ClientWindows()->Count(), 1);
  EXPECT_EQ(MainWindows()->Count(), 1);
}

}  // namespace
}  // namespace vindra
