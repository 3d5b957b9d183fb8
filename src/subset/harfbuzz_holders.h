#pragma once
// Owning holders of HarfBuzz's reference-counted objects: each gives its
// reference back when it goes out of scope, on every path out of a function
// (early returns, `continue`, exceptions), which paired create and destroy
// calls do only on the paths someone remembered. The create functions never
// return null (they return HarfBuzz's inert empty object when out of
// memory), so a holder always holds something destroyable.

#include <hb.h>

#include <memory>

namespace glyphkiln::subset {

template <auto Destroy>
struct HarfBuzzRelease {
  template <typename T>
  void operator()(T* object) const {
    Destroy(object);
  }
};

using BlobPtr = std::unique_ptr<hb_blob_t, HarfBuzzRelease<hb_blob_destroy>>;
using FacePtr = std::unique_ptr<hb_face_t, HarfBuzzRelease<hb_face_destroy>>;
// HarfBuzz's "font": a face at a size, with the functions that shape it.
// (Font, and FontPtr, are this program's own view of a font file.)
using HbFontPtr = std::unique_ptr<hb_font_t, HarfBuzzRelease<hb_font_destroy>>;
using SetPtr = std::unique_ptr<hb_set_t, HarfBuzzRelease<hb_set_destroy>>;
using BufferPtr = std::unique_ptr<hb_buffer_t, HarfBuzzRelease<hb_buffer_destroy>>;

inline SetPtr make_set() { return SetPtr(hb_set_create()); }
inline HbFontPtr make_font(hb_face_t* face) { return HbFontPtr(hb_font_create(face)); }
inline BufferPtr make_buffer() { return BufferPtr(hb_buffer_create()); }
inline BlobPtr reference_table(hb_face_t* face, hb_tag_t tag) {
  return BlobPtr(hb_face_reference_table(face, tag));
}

}  // namespace glyphkiln::subset
