// Where the studio's toast stands in the window's content, as a plain function: the studio view
// model answers the toast layer with it, so a toast never covers what is being typed. Tables
// test it.
#pragma once

namespace lumo_toast {

// The toast's top in the content, `areaHeight` tall: 22 above the bottom edge, or 12 above the
// band at the bottom where the user types (the chat's composer, the Arena's prompt bar;
// `inputBandHeight` tall, 0 for none). In a window too short for that it keeps `topInset` (the
// header) clear instead.
double toastY(double areaHeight, double toastHeight, double inputBandHeight, double topInset);

}  // namespace lumo_toast
