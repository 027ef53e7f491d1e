// Compiled into each program that hosts the viewer; see lumora_exports.h.
#include "lumora_exports.h"

extern "C" __attribute__((visibility("default"))) void WINAPI lumoraHostSelect(INT pid, ULONGLONG id, BYTE on)
    __asm__("select");
void WINAPI lumoraHostSelect(INT pid, ULONGLONG id, BYTE on) { lumora::exports::select(pid, id, on); }
