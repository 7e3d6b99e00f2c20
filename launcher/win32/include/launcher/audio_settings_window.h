// The Audio Settings window (modal over the main window; class VantorixStaticRecompAudioSettings)
// and the stop and restart of the sound output around a game.
//
// audio_settings_window.cpp: the controls, their fill and read, the procedure, the modal run.
// launcher_audio.cpp:        launcher_audio_stop and launcher_audio_restart.
#pragma once
#include <windows.h>

#include <cstdint>

#include "launcher/audio_output.h"
#include "launcher/audio_settings.h"

// Control identifiers.
constexpr int kAudioIdEnable = 2001;
constexpr int kAudioIdDevice = 2003;
constexpr int kAudioIdVolume = 2004;
constexpr int kAudioIdLatency = 2005;
constexpr int kAudioIdOk = 2006;
constexpr int kAudioIdCancel = 2007;
constexpr int kAudioIdLatencyEnable = 2008;
constexpr int kAudioIdRate = 2009;
constexpr int kAudioIdResampler = 2010;
constexpr int kAudioIdSafety = 2011;
constexpr int kAudioIdDrift = 2013;
constexpr int kAudioIdTolerance = 2014;
constexpr int kAudioIdCorrection = 2015;
constexpr int kAudioIdAveraging = 2016;
constexpr int kAudioIdIntegral = 2017;
constexpr int kAudioIdRecovery = 2018;
constexpr int kAudioIdRecoveryLimit = 2019;
constexpr int kAudioIdRealign = 2020;
constexpr int kAudioIdResumeFade = 2022;
constexpr int kAudioIdDefaults = 2023;
constexpr int kAudioIdDiagnostics = 2024;

constexpr wchar_t kAudioSettingsTitle[] = L"Vantorix Audio Settings";
constexpr int kAudioSettingsWidth = 800;
constexpr int kAudioSettingsHeight = 680;

// The data of one open window: the working copy, the controls that carry a setting, the
// statistics and device name from before the window paused the sound, and whether OK took
// the input.
struct AudioSettingsDialog {
  AudioSettings working;
  HWND enable;
  HWND device;
  HWND volume;
  HWND latency_enable;
  HWND latency;
  HWND rate;
  HWND resampler;
  HWND safety;
  HWND drift;
  HWND tolerance;
  HWND correction;
  HWND averaging;
  HWND integral;
  HWND recovery;
  HWND recovery_limit;
  HWND realign;
  HWND resume_fade;
  AudioStats stats;
  wchar_t device_name[kAudioDeviceNameSize];
  uint32_t applied;
};

// Runs the window modally and applies the result.
void open_audio_settings();
LRESULT CALLBACK audio_settings_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
// Puts the working copy into the controls.
void audio_settings_fill(AudioSettingsDialog* dialog);
// Reads every control into the working copy; 1 when all held valid values. Values read before
// a failure stay in the working copy.
int audio_settings_read(AudioSettingsDialog* dialog, HWND window);
// Reads one number edit in minimum..maximum into `*out`; else a box names `label` and its bounds,
// the edit gets the focus with its text selected, and the result is 0.
int read_int_field(HWND window, HWND edit, const wchar_t* label, int32_t minimum, int32_t maximum, int32_t* out);
// Enables the controls that the latency, drift and recovery checkboxes govern.
void audio_settings_enable_controls(AudioSettingsDialog* dialog);
HWND create_checkbox(HWND parent, int id, const wchar_t* text, int x, int y, int width);
HWND create_label(HWND parent, const wchar_t* text, int x, int y, int width);
HWND create_number_edit(HWND parent, int id, int x, int y, int32_t value);

// Closes the sound output, then drops the game's queued samples.
void launcher_audio_stop();
// Reopens the sound output for the installed game; with `show_box` a failure is also shown in
// a message box. 1/0.
int launcher_audio_restart(int show_box);
// The text of the last restart that could not open the sound output, empty once one succeeded
// or found the output disabled; play mode shows it while the output stays closed.
const wchar_t* launcher_audio_failure();
