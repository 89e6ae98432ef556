#pragma once

// The window's colours: the light scheme or the dark one.
enum class ThemeMode { Light, Dark };
