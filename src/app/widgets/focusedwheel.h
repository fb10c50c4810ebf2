#pragma once

class QWidget;

// The wheel changes the widget only while it has the keyboard focus: a scroll past it, on the way
// to the tree, must not pick another hash function. The widget keeps taking the focus by Tab and
// by click; a wheel it ignores goes on to its parent.
void takeWheelOnlyWithFocus(QWidget *widget);
