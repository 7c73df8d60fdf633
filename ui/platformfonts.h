#pragma once

// Stands in for the Windows font the interface is designed with. Call once the application
// object exists.
void substituteWindowsFonts();
