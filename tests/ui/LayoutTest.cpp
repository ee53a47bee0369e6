/*
 * Checks where controls end up when alignment, anchors, margins, borders, scrolling, splitters,
 * pages and screen scaling act on them. A test builds a small tree of controls on the fixture's
 * 400 x 300 form, changes something and compares the resulting bounds, with no explicit layout
 * call in between. Bounds are relative to the parent's client area. SetBounds and MakeRect take a
 * width and a height, whereas Rect holds the right and bottom edges, so the two notations must not
 * be mixed when an expected value is changed.
 */
#include "tests/ui/UiFixture.h"
#include "ui/ComCtrls.h"
#include "ui/Grids.h"
#include "ui/Scaling.h"

namespace vindra::ui::test {
namespace {

class LayoutTest : public UiTest {
 protected:
  // A scroll box of 200 x 100 at the form's origin, without a border: its client is its size.
  ScrollBox& BorderlessBox(const std::string& name) {
    auto& box = Add<ScrollBox>(name);
    box.SetBorder(false);
    box.SetBounds(0, 0, 200, 100);
    return box;
  }
};

TEST_F(LayoutTest, AlignedControlsShareTheClientAreaTopBottomLeftRightThenClient) {
  // Created in an order unlike the alignment order: the order rules, not creation, decide.
  auto& client = Add<Panel>("client");
  client.SetAlign(Align::Client);
  auto& right = Add<Panel>("right");
  right.SetWidth(30);
  right.SetAlign(Align::Right);
  auto& left = Add<Panel>("left");
  left.SetWidth(20);
  left.SetAlign(Align::Left);
  auto& bottom = Add<Panel>("bottom");
  bottom.SetHeight(40);
  bottom.SetAlign(Align::Bottom);
  auto& top = Add<Panel>("top");
  top.SetHeight(25);
  top.SetAlign(Align::Top);

  // Top and bottom take the full width first, which leaves rows 25 to 260. Left and right then
  // take 20 and 30 columns of those rows, and the client gets the rest.
  EXPECT_EQ(Bounds(top), (Rect{0, 0, 400, 25}));
  EXPECT_EQ(Bounds(bottom), (Rect{0, 260, 400, 300}));
  EXPECT_EQ(Bounds(left), (Rect{0, 25, 20, 260}));
  EXPECT_EQ(Bounds(right), (Rect{370, 25, 400, 260}));
  EXPECT_EQ(Bounds(client), (Rect{20, 25, 370, 260}));

  // The form grows: every aligned control follows.
  form->SetBounds(0, 0, 500, 400);
  EXPECT_EQ(Bounds(bottom), (Rect{0, 360, 500, 400}));
  EXPECT_EQ(Bounds(client), (Rect{20, 25, 470, 360}));

  // A hidden control gives its room back.
  top.Hide();
  EXPECT_EQ(Bounds(client), (Rect{20, 0, 470, 360}));
}

TEST_F(LayoutTest, PositionDecidesTheOrderAmongControlsOfOneAlignment) {
  auto& a = Add<Panel>("a");
  a.SetHeight(10);
  a.SetAlign(Align::Top);
  auto& b = Add<Panel>("b");
  b.SetHeight(20);
  b.SetAlign(Align::Top);
  EXPECT_EQ(a.Top(), 0);
  EXPECT_EQ(b.Top(), 10);
  // Moving b above a puts it first.
  b.SetTop(-1);
  // The -1 serves only to sort b before a; aligning then puts b at 0 and a below its 20 rows.
  EXPECT_EQ(b.Top(), 0);
  EXPECT_EQ(a.Top(), 20);
}

TEST_F(LayoutTest, MainWindowFrameWithBorderPanelStatusBarCaptionAndClientSite) {
  // The form's own position, 220 and 158, must not show in any of the bounds below, since they
  // count from the parent.
  form->SetBounds(220, 158, 750, 525);
  auto& border = Add<Panel>("pnlBorder");
  border.SetBevels(Bevel::None, Bevel::None);
  border.SetBorderWidth(2);
  border.SetAlign(Align::Client);
  auto& status = Add<StatusBar>("StatusBar", &border);
  // No alignment is set here, yet the bar is expected at the bottom: the border of 2 leaves rows 2
  // to 523, and 523 - 29 = 494.
  status.SetHeight(29);
  auto& caption = Add<Panel>("pnlCaption", &border);
  caption.SetHeight(25);
  caption.SetAlign(Align::Top);
  auto& site = Add<Panel>("pnlClientSite", &border);
  site.SetAlign(Align::Client);

  EXPECT_EQ(Bounds(border), (Rect{0, 0, 750, 525}));
  EXPECT_EQ(Bounds(caption), (Rect{2, 2, 748, 27}));
  EXPECT_EQ(Bounds(status), (Rect{2, 494, 748, 523}));
  EXPECT_EQ(Bounds(site), (Rect{2, 27, 748, 494}));
  EXPECT_EQ(site.OriginInForm(), (Point{2, 27}));
}

TEST_F(LayoutTest, AFormDockedIntoAPanelKeepsItsWindowsAndWhatTheyHold) {
  Panel& site = Add<Panel>("site");
  std::unique_ptr<Form> view = MakeForm();
  Edit& memo = view->Make<Edit>("memo");
  memo.SetParent(view.get());
  memo.SetText("typed by the user");
  Peer* const viewPeer = view->GetPeer();
  Peer* const memoPeer = memo.GetPeer();
  // Without a peer before docking, the comparison afterwards would hold trivially with null on
  // both sides.
  ASSERT_NE(memoPeer, nullptr);
  const int transfers = backend.Changes(memo, Change::Text);

  view->SetParent(&site);
  EXPECT_EQ(view->GetPeer(), viewPeer);
  EXPECT_EQ(memo.GetPeer(), memoPeer);
  EXPECT_EQ(backend.Changes(*view, Change::Parent), 1);
  EXPECT_EQ(backend.Changes(memo, Change::Text), transfers);
  // The local unique_ptr owns the form, docked or not. Undocking first means the site no longer
  // has it as a child when the pointer destroys it.
  view->SetParent(nullptr);
}

TEST_F(LayoutTest, BevelsAndBorderWidthNarrowThePanelsInnerArea) {
  auto& p = Add<Panel>("p");
  p.SetBounds(0, 0, 100, 50);
  p.SetBevels(Bevel::Raised, Bevel::Lowered);
  p.SetBevelWidth(2);
  p.SetBorderWidth(3);
  auto& inner = Add<Panel>("inner", &p);
  inner.SetAlign(Align::Client);
  // Two bevels of 2 and a border of 3 take 7 on each side, so the inner area ends at 100 - 7 = 93
  // and 50 - 7 = 43.
  EXPECT_EQ(Bounds(inner), (Rect{7, 7, 93, 43}));
}

// The parent grows by 100 across and 50 down. An anchored edge keeps its distance to the parent's
// edge: the right one, 140 away, goes from 60 to 300 - 140 = 160. With only one side anchored the
// panel moves, with both it stretches.
TEST_F(LayoutTest, AnchorsKeepDistancesWhenTheParentResizes) {
  struct Case {
    unsigned anchors;
    Rect after;
  } cases[] = {
      {akLeft | akTop, {10, 10, 60, 30}},
      {akRight | akTop, {110, 10, 160, 30}},
      {akLeft | akRight | akTop, {10, 10, 160, 30}},
      {akLeft | akBottom, {10, 60, 60, 80}},
      {akLeft | akTop | akRight | akBottom, {10, 10, 160, 80}},
  };
  for (const Case& c : cases) {
    // A new form for each case, so that neither the grown size nor the panel of the last case
    // carries over.
    auto holder = std::make_unique<Form>();
    holder->SetBounds(0, 0, 200, 100);
    Panel& p = holder->Make<Panel>("p");
    p.SetParent(holder.get());
    p.SetBounds(10, 10, 50, 20);
    // Set after the bounds and before the resize, so that the distances to keep are those of the
    // 200 x 100 parent.
    p.SetAnchors(c.anchors);
    holder->SetBounds(0, 0, 300, 150);
    EXPECT_EQ(Bounds(p), c.after) << "anchors " << c.anchors;
  }
}

TEST_F(LayoutTest, AutoSizedLabelsTakeTheFixedTextMetrics) {
  auto& l = Add<Label>("l");
  Font f;
  f.SetHeight(-16);
  l.SetFont(f);
  l.SetCaption("Search");  // 6 bytes of 8 px
  EXPECT_EQ(l.Width(), 48);
  EXPECT_EQ(l.Height(), 16);
  f.SetBold(true);
  l.SetFont(f);
  EXPECT_EQ(l.Width(), 54);
  // "&" counts as a character when accelerators are not shown.
  l.SetCaption("A&B");
  // The "&" marks the accelerator and takes no room, so "AB" is measured at the bold width of 9.
  EXPECT_EQ(l.Width(), 2 * 9);
  l.SetShowAccelChar(false);
  EXPECT_EQ(l.ShownText(), "A&B");
  EXPECT_EQ(l.Width(), 3 * 9);
}

TEST_F(LayoutTest, MarginsOfAlignedLabelsInAStatusPanel) {
  auto& status = Add<Panel>("pStatus");
  status.SetBevels(Bevel::None, Bevel::None);
  status.SetHeight(23);
  status.SetAlign(Align::Bottom);
  auto& result = Add<Label>("lResult", &status);
  result.SetAlign(Align::Left);
  result.SetMargins({10, 0, 10, 0});
  result.SetCaption("Found: 5");
  auto& time = Add<Label>("lSearchTime", &status);
  time.SetAlign(Align::Right);
  time.SetMargins({10, 0, 10, 0});
  // Margins lie outside the bounds: the right label ends at 400 - 10 = 390 and its 4 bytes of 5 px
  // start at 370, while "Found: 5" runs from 10 to 10 + 8 * 5 = 50.
  time.SetCaption("0:01");
  // Default font: 11 px high, 5 px per byte.
  EXPECT_EQ(Bounds(result), (Rect{10, 0, 50, 23}));
  EXPECT_EQ(Bounds(time), (Rect{370, 0, 390, 23}));
}

TEST_F(LayoutTest, ScrollBoxScrollsByMovingItsChildrenWithinTheRange) {
  auto& box = BorderlessBox("ScrollBox");
  auto& last = Add<Edit>("last", &box);
  last.SetBounds(5, 280, 100, 20);
  EXPECT_TRUE(box.VertScrollBarShown());
  EXPECT_EQ(box.ClientWidth(), 200 - kScrollBarWidth);
  EXPECT_EQ(box.VertRange(), 300);
  box.SetVertPosition(1000);
  // The furthest position is the range less the client height, 300 - 100 = 200. Scrolling shifts
  // the child itself, so its top reads 280 - 200 = 80.
  EXPECT_EQ(box.VertPosition(), 200);
  EXPECT_EQ(last.Top(), 80);
  box.SetVertPosition(0);
  EXPECT_EQ(last.Top(), 280);
  box.ScrollInView(last);
  EXPECT_EQ(last.BoundsRect().bottom, 100);
  // With a border, the children sit inside it.
  box.SetBorder(true);
  EXPECT_EQ(last.OriginInForm(), (Point{7, 80 + 2}));
}

// The range is the lowest bottom among the visible children, however they got there: moved,
// hidden, shown, aligned, anchored to a resized box, taken out or destroyed.
TEST_F(LayoutTest, ScrollBoxRangeFollowsItsChildrenWhereverTheyGo) {
  auto& box = BorderlessBox("box");
  auto& upper = Add<Edit>("upper", &box);
  upper.SetBounds(5, 100, 100, 20);
  auto& lower = Add<Edit>("lower", &box);
  lower.SetBounds(5, 280, 100, 20);
  auto& aligned = Add<Panel>("aligned", &box);
  // With no height, the panel adds nothing to the range until a later step makes it grow.
  aligned.SetBounds(0, 0, 100, 0);
  aligned.SetAlign(Align::Top);
  // The steps build on one another and must stay in this order. The actions capture the controls
  // by reference, so no step may use a control after the step that destroys it.
  const struct {
    const char* step;
    std::function<void()> act;
    int range;
  } steps[] = {
      {"two fields", [] {}, 300},
      {"the lower one moves up", [&] { lower.SetTop(130); }, 150},
      {"and is hidden", [&] { lower.Hide(); }, 120},
      {"and shown again", [&] { lower.Show(); }, 150},
      {"a panel aligned to the top grows", [&] { aligned.SetHeight(400); }, 400},
      {"and goes", [&] { aligned.SetParent(nullptr); }, 150},
      {"the lower one anchored to the bottom of a taller box",
       [&] {
         // The field's bottom is at 150 in a box 100 high, 50 below its edge. The anchor keeps
         // that distance, so a box 150 high puts it at 200. Setting the anchors after the resize
         // would leave it at 150.
         lower.SetAnchors(akLeft | akBottom);
         box.SetHeight(150);
       },
       200},
      {"scrolled down by 50", [&] { box.SetVertPosition(50); }, 200},
      {"the lower one destroyed", [&] { form->DestroyComponent(lower); }, 120},
      {"the upper one destroyed", [&] { form->DestroyComponent(upper); }, 50},
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(box.VertRange(), s.range) << s.step;
  }
}

// The border and the bevel lie outside the client area, as the system's frame does, whenever
// they are set.
TEST_F(LayoutTest, BordersAndBevelsTakeTheirRoomOutsideTheClientArea) {
  auto& edit = Add<Edit>("edit");
  auto& list = Add<ListBox>("list");
  auto& tree = Add<TreeView>("tree");
  auto& grid = Add<DataGrid>("grid");
  auto& box = Add<ScrollBox>("box");
  // Cases run in order and settings stay: the edit is without a border from its third case on, so
  // its later cases measure the bevel alone. A sunken border takes 2 on each side and a flat one
  // 1. The sunken bevel covers only left and top, hence 100 - 2 = 98 by 60 - 2 = 58, and it
  // replaces the 20 kept for the button.
  struct Case {
    const char* what;
    WinControl& control;
    std::function<void()> change;
    Point origin;
    Size client;  // of a 100 x 60 control
  } cases[] = {
      {"edit: sunken border", edit, [] {}, {2, 2}, {96, 56}},
      {"edit: flat border", edit, [&] { edit.SetFlat(true); }, {1, 1}, {98, 58}},
      {"edit: no border", edit, [&] { edit.SetBorder(false); }, {0, 0}, {100, 60}},
      {"edit: room for a button", edit, [&] { edit.SetBevel(kSideRight, Bevel::Space, Bevel::None, 20); }, {0, 0}, {80, 60}},
      {"edit: sunken bevel", edit, [&] { edit.SetBevelEdges(kSideLeft | kSideTop, Edge::Sunken); }, {2, 2}, {98, 58}},
      {"list: flat", list, [&] { list.SetFlat(true); }, {1, 1}, {98, 58}},
      {"list: no border", list, [&] { list.SetBorder(false); }, {0, 0}, {100, 60}},
      {"tree: flat", tree, [&] { tree.SetFlat(true); }, {1, 1}, {98, 58}},
      {"tree: no border", tree, [&] { tree.SetBorder(false); }, {0, 0}, {100, 60}},
      {"grid: sunken border", grid, [] {}, {2, 2}, {96, 56}},
      {"grid: no border", grid, [&] { grid.SetBorder(false); }, {0, 0}, {100, 60}},
      {"box: flat", box, [&] { box.SetFlat(true); }, {1, 1}, {98, 58}},
      {"box: no border", box, [&] { box.SetBorder(false); }, {0, 0}, {100, 60}},
  };
  // The element type is spelled out because pointers to different classes give a braced list no
  // common type to deduce.
  for (WinControl* c : std::initializer_list<WinControl*>{&edit, &list, &tree, &grid, &box}) c->SetBounds(0, 0, 100, 60);
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(c.control.ClientOrigin(), c.origin) << c.what;
    EXPECT_EQ(c.control.ClientRect(), (Rect{0, 0, c.client.cx, c.client.cy})) << c.what;
  }
  // The edit's text stays inside: here left of the room kept for a button.
  edit.SetBevel(kSideRight, Bevel::Space, Bevel::None, 20);
  edit.SetText("a long text that runs past the button");
  auto canvas = backend.Paint(edit);
  ASSERT_EQ(canvas->OpsOf(DrawOp::Text).size(), 1u);
  EXPECT_EQ(canvas->OpsOf(DrawOp::Text)[0]->rect, (Rect{0, 0, 80, 60}));
  EXPECT_TRUE(canvas->OpsOf(DrawOp::Edge).empty());  // a space bevel draws nothing
}

TEST_F(LayoutTest, ScrollBoxStepsByLinesPagesAndTheWheelOfAFieldInside) {
  auto& box = BorderlessBox("ScrollBox");
  auto& field = Add<Edit>("field", &box);
  field.SetBounds(5, 0, 100, 20);
  auto& last = Add<Edit>("last", &box);
  last.SetBounds(5, 280, 100, 20);  // range 300, so positions 0 to 200
  field.SetFocus();
  // Each position starts from the last one: a line is 8, a page the client height of 100 and a
  // wheel notch 30, so 0, 8, 108, 138, 130. Five pages stop at 200, three notches back give 200 -
  // 90 = 110, and -500 stops at 0.
  const struct {
    const char* step;
    std::function<void()> act;
    int position;
  } steps[] = {
      {"line down", [&] { box.ScrollLine(1); }, 8},
      {"page down", [&] { box.ScrollPage(1); }, 108},
      {"wheel towards the user, over the focused field", [&] { backend.Wheel(*form, {10, 10}, -kWheelDelta); }, 138},
      {"line up", [&] { box.ScrollLine(-1); }, 130},
      {"pages past the end", [&] { box.ScrollPage(5); }, 200},
      {"wheel away, three notches", [&] { backend.Wheel(*form, {10, 10}, 3 * kWheelDelta); }, 110},
      {"pixels past the start", [&] { box.ScrollBy(-500); }, 0},
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(box.VertPosition(), s.position) << s.step;
    EXPECT_EQ(last.Top(), 280 - s.position) << s.step;
  }
}

TEST_F(LayoutTest, SplitterResizesTheControlBeforeItAndStopsAtTheMinimum) {
  auto& tree = Add<TreeView>("tvPreview");
  tree.SetHeight(100);
  tree.SetAlign(Align::Top);
  auto& splitter = Add<Splitter>("splTree");
  splitter.SetAlign(Align::Top);
  // Both controls are aligned to the top, so position sorts them: 200 keeps the splitter after the
  // tree, and aligning then moves it up to 100. Before the tree, it would have nothing above it to
  // resize.
  splitter.SetTop(200);
  splitter.SetHeight(4);
  auto& grid = Add<Panel>("grid");
  grid.SetAlign(Align::Client);
  int moved = 0;
  splitter.OnMoved = [&](Control&) { ++moved; };
  ASSERT_EQ(splitter.Top(), 100);
  EXPECT_EQ(splitter.ResizedControl(), &tree);

  backend.MouseDown(*form, {50, 101});
  // The drag counts from the press at 101: 141 adds 40 to the tree's 100, and the grid starts
  // after the splitter's 4 rows, at 144. Going to 0 would ask for 100 - 101 = -1, so the minimum
  // applies.
  backend.MouseMove(*form, {50, 141});
  EXPECT_EQ(tree.Height(), 140);
  EXPECT_EQ(grid.Top(), 144);
  backend.MouseMove(*form, {50, 0});
  EXPECT_EQ(tree.Height(), splitter.MinSize());
  backend.MouseUp(*form, {50, 0});
  // The two mouse moves already resized the tree, yet the whole drag reports once.
  EXPECT_EQ(moved, 1);
}

TEST_F(LayoutTest, PageControlWithoutTabsGivesThePageItsWholeArea) {
  auto& pages = Add<PageControl>("pcTopics");
  pages.SetBounds(0, 0, 300, 200);
  auto& one = form->Make<TabSheet>("one");
  one.SetPageControl(&pages);
  // With both tabs hidden no strip is kept free, so a page gets the full 300 x 200.
  one.SetTabVisible(false);
  auto& two = form->Make<TabSheet>("two");
  two.SetPageControl(&pages);
  two.SetTabVisible(false);
  EXPECT_EQ(Bounds(one), (Rect{0, 0, 300, 200}));
  EXPECT_EQ(pages.ActivePage(), &one);
  EXPECT_FALSE(two.Visible());
  pages.SetActivePage(&two);
  EXPECT_TRUE(two.Visible());
  EXPECT_FALSE(one.Visible());
  EXPECT_EQ(Bounds(two), (Rect{0, 0, 300, 200}));
  // A page that goes takes the active page along to the first one left.
  form->DestroyComponent(two);
  EXPECT_EQ(pages.ActivePage(), &one);
  EXPECT_TRUE(one.Visible());
}

// ---------------------------------------------------------------- screens of more pixels per inch

TEST(Scaling, LengthsRoundAsTheSystemsMulDiv) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  // Halves round away from zero on either side: 25 * 144 / 96 = 37.5 gives 38, and -22.5 gives
  // -23. A zero denominator returns the number unchanged.
  for (Case c : {Case{25, 144, 96, 38}, {-15, 144, 96, -23}, {23, 120, 96, 29}, {17, 144, 96, 26}, {1, 144, 96, 2},
                 {10, 72, 96, 8}, {7, 1, 2, 4}, {-7, 1, 2, -4}, {7, -1, 2, -4}, {5, 3, 0, 5}}) {
    EXPECT_EQ(MulDivRounded(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

// A form's design scales once, at 144 pixels per inch by 1.5: the form's size but not its place,
// each control's bounds from its own design (an anchored control is not moved by its parent's
// growth first), margins, own fonts, and what follows the parent's font; an auto-sized label
// takes its text's size in the scaled font.
TEST_F(LayoutTest, AFormsDesignScalesOnceToTheScreensPixelsPerInch) {
  backend.SetPixelsPerInch(144);
  Font big;
  big.SetHeight(-16);
  form->SetFont(big);
  auto& top = Add<Panel>("top");
  top.SetBounds(0, 0, 400, 25);
  top.SetAlign(Align::Top);
  auto& anchored = Add<Panel>("anchored");
  anchored.SetBounds(300, 100, 80, 20);
  anchored.SetAnchors(akRight | akTop);
  auto& grid = Add<DataGrid>("grid");
  grid.SetBounds(0, 130, 400, 170);
  grid.SetAlign(Align::Client);
  grid.SetMargins({0, 0, 20, 0});
  Font title;
  title.SetHeight(-13);
  grid.SetTitleFont(title);
  auto& label = Add<Label>("label");
  label.SetCaption("Code");
  // The 1 x 1 size is a dummy that the label's auto-sizing overrides; only the position 10, 40
  // matters and scales to 15, 60.
  label.SetBounds(10, 40, 1, 1);

  form->ScaleDesign();
  EXPECT_EQ(Bounds(*form), MakeRect(100, 50, 600, 450));
  EXPECT_EQ(Bounds(top), MakeRect(0, 0, 600, 38));
  EXPECT_EQ(Bounds(anchored), MakeRect(450, 150, 120, 30));
  // The aligned grid takes what the scaled neighbours leave: 450 - 38 = 412 rows, and 600 less the
  // margin of 20 * 1.5 = 30 gives 570 columns.
  EXPECT_EQ(Bounds(grid), MakeRect(0, 38, 570, 412));
  EXPECT_EQ(grid.GetMargins().right, 30);
  EXPECT_EQ(grid.TitleFont().Height(), -20);
  EXPECT_EQ(form->GetFont().Height(), -24);
  // The panel follows the form's font, -16 * 1.5 = -24. Scaling it as a font of its own too would
  // give -36.
  EXPECT_EQ(top.GetFont().Height(), -24);
  EXPECT_TRUE(top.ParentFont());
  EXPECT_EQ(Bounds(label), MakeRect(15, 60, 4 * 12, 24));

  // Once only: a second call changes nothing, and at 96 the design stays as it is.
  form->ScaleDesign();
  EXPECT_EQ(Bounds(top), MakeRect(0, 0, 600, 38));
  backend.SetPixelsPerInch(96);
  auto other = MakeForm();
  other->ScaleDesign();
  EXPECT_EQ(Bounds(*other), MakeRect(100, 50, 400, 300));
}

}  // namespace
}  // namespace vindra::ui::test
