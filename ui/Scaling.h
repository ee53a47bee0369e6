#pragma once
// Screens of any pixel density. Forms and every fixed length in them are designed at 96 pixels
// per inch; a form scales its designed bounds and fonts once, as it is made
// (Form::ScaleDesign), and code that places things later with fixed lengths passes each length
// through Scaled, so that the layout on any screen is the 96-PPI layout scaled.
namespace vindra::ui {

// The pixels per inch every form and fixed length is designed at.
inline constexpr int kDesignPixelsPerInch = 96;

// number × numerator / denominator, rounded to the nearest whole number with halves away from
// zero, as the window system's MulDiv rounds (the figure its own scaled forms take). A zero
// denominator scales nothing: the number comes back as it is.
int MulDivRounded(int number, int numerator, int denominator);

// The current screen's pixels per inch (the backend's; 96 without a backend).
int ScreenPixelsPerInch();

// A length designed at 96 pixels per inch, on the current screen.
int Scaled(int designedPixels);

}  // namespace vindra::ui
