#pragma once
// RAII for the GDI objects and device contexts the controls use, and the
// two copies between our Bitmap and a device context.
#include <windows.h>

#include "ui/Bitmap.h"

namespace ovg::ui::win32 {

// Owns one GDI object (pen, brush, bitmap, font created by us).
template <class Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle h) : handle_(h) {}
  ~GdiObject() {
    if (handle_) DeleteObject(handle_);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  GdiObject(GdiObject&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) {
      if (handle_) DeleteObject(handle_);
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }
  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  Handle handle_ = nullptr;
};

// A memory device context compatible with `reference` (null: the screen).
class MemoryDc {
 public:
  explicit MemoryDc(HDC reference = nullptr) : dc_(CreateCompatibleDC(reference)) {}
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_;
};

// Selects an object into a DC for the scope's lifetime.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
  ~ScopedSelect() {
    if (old_) SelectObject(dc_, old_);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

class ScopedGetDc {
 public:
  explicit ScopedGetDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~ScopedGetDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  ScopedGetDc(const ScopedGetDc&) = delete;
  ScopedGetDc& operator=(const ScopedGetDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

class ScopedPaint {
 public:
  explicit ScopedPaint(HWND window) : window_(window) { dc_ = BeginPaint(window, &ps_); }
  ~ScopedPaint() { EndPaint(window_, &ps_); }
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// A 32-bit top-down DIB section selected into its own memory DC: GDI can
// draw on it and its pixels are our Bitmap's layout.
class DibCanvas {
 public:
  DibCanvas(int width, int height);
  ~DibCanvas();
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;
  bool Valid() const { return bits_ != nullptr; }
  HDC Dc() const { return dc_.Get(); }
  void CopyFrom(const Bitmap& source);  // sizes must match
  void CopyTo(Bitmap& target) const;    // resizes target

 private:
  int width_, height_;
  MemoryDc dc_;
  void* bits_ = nullptr;
  GdiObject<HBITMAP> bitmap_;  // destroyed before dc_, after the destructor deselects it
  HGDIOBJ oldBitmap_ = nullptr;
};

// Copies `image` to `dc` at x, y in one block transfer.
void BlitBitmap(HDC dc, int x, int y, const Bitmap& image);

// Reads width x height pixels of `dc` from its origin.
Bitmap ReadPixels(HDC dc, int width, int height);

// The desktop's system colours.
class Win32SystemColors final : public SystemColors {
 public:
  TColor SystemColor(int index) const override { return GetSysColor(index); }
  static const Win32SystemColors& Instance();
};

}  // namespace ovg::ui::win32
