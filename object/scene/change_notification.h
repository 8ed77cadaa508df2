// Change announcements for the fluid objects. The host rebuilds an object's mesh only after the object
// announces a change; these are the calls that settings writers make to get every fluid object rebuilt.
#pragma once

// Announces a geometry and display change of every live fluid object to its dependents, in construction
// order, then redraws the host's views at the current time. Called again from inside that redraw, it
// announces but does not redraw again.
void notifyAllFluidObjects();

// The same announcements without the redraw: the next redraw of the views rebuilds the objects.
void invalidateAllFluidObjects();
