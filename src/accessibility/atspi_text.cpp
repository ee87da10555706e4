// org.a11y.atspi.Text: a text (the agreement, a heading, a paragraph, a
// label) read by characters, words, sentences, painted lines and
// paragraphs, with its caret and where each character is painted.
#include <string>

#include "accessibility/atspi_objects.h"

namespace orvane::atspi {
namespace {

// Builds the (sii) reply the four boundary methods share: the text between the range's start and
// end, then those two offsets.
GVariant* text_range(const GioApi& g, const TextDocument& text, TextDocument::Range range) {
  return g.g_variant_new("(sii)", text.slice(range.start, range.end).c_str(), range.start, range.end);
}

// The null builder gives an empty a{ss} map, so the reply names no attributes and one run from
// start to end.
GVariant* empty_attributes(const GioApi& g, int start, int end) {
  return g.g_variant_new("(a{ss}ii)", nullptr, start, end);
}

// The caret the GUI keeps for a widget (the agreement's), or -1.
int gui_caret(const Objects& o, const Target& t) {
  const WidgetDescription* w = o.index.widget(t.id);
  return w ? w->caret : -1;
}

// Answers the two readable properties, and null for any other name. A target with no document
// counts 0 characters. CaretOffset takes the GUI's caret first, then the document's own, then 0: a
// GUI caret of -1 with a document caret of 5 reports 5.
GVariant* property(Objects& o, const Target& t, std::string_view name) {
  const GioApi& g = o.g;
  Document* doc = o.document(t.id);
  if (name == "CharacterCount") return g.g_variant_new_int32(doc ? doc->text.character_count() : 0);
  if (name == "CaretOffset") {
    const int caret = gui_caret(o, t);
    return g.g_variant_new_int32(caret >= 0 ? caret : doc ? doc->caret : 0);
  }
  return nullptr;
}

GVariant* method(Objects& o, const Target& t, std::string_view method, GVariant* in) {
  const GioApi& g = o.g;
  Document* doc = o.document(t.id);
  // Lets every method run against an empty text when the target has no document, so count is 0 and
  // reads give empty strings.
  static const TextDocument kEmpty;
  const TextDocument& text = doc ? doc->text : kEmpty;
  const int count = text.character_count();
  if (method == "GetText") {
    gint32 start = 0, end = 0;
    g.g_variant_get(in, "(ii)", &start, &end);
    // A piece read from within the text up to its end; the whole text
    // fetched at once is not reading.
    if (doc && start > 0 && (end < 0 || end >= count)) o.reached(t.id, *doc, count);
    return g.g_variant_new("(s)", text.slice(start, end).c_str());
  }
  if (method == "SetCaretOffset") {
    gint32 offset = 0;
    g.g_variant_get(in, "(i)", &offset);
    // An offset equal to count is accepted, since the caret may sit after the last character;
    // without a document the call answers FALSE.
    if (!doc || offset < 0 || offset > count) return g.g_variant_new("(b)", FALSE);
    if (gui_caret(o, t) >= 0) {
      // The agreement's caret is the GUI's: it moves there (to its painted
      // line) with the view, and the next tree tells where it landed. At
      // the last line the view is at its end: read.
      o.request(AccessibleRequest::Kind::Caret, t.id, offset);
      return g.g_variant_new("(b)", TRUE);
    }
    // Otherwise the document's own caret moves and TextCaretMoved carries the new offset, which
    // CaretOffset then reports.
    doc->caret = offset;
    o.emit({t.id, "Object", "TextCaretMoved", "", offset, 0, Event::Value::Int, {}, 0});
    return g.g_variant_new("(b)", TRUE);
  }
  if (method == "GetStringAtOffset" || method == "GetTextAtOffset" || method == "GetTextBeforeOffset" ||
      method == "GetTextAfterOffset") {
    gint32 offset = 0;
    guint32 kind = 0;
    g.g_variant_get(in, "(iu)", &offset, &kind);
    // GetStringAtOffset already takes a granularity; the other three take a boundary type, which
    // granularity_of_boundary turns into one.
    const std::uint32_t granularity = method == "GetStringAtOffset" ? kind : granularity_of_boundary(kind);
    // An offset at or past the end gives an empty string at count, except for GetTextBeforeOffset,
    // which may still ask from the end for the last segment before it.
    if (offset < 0 || (offset >= count && method != "GetTextBeforeOffset"))
      return g.g_variant_new("(sii)", "", count, count);
    auto range = text.segment_at(offset, granularity);
    // The segment before is the one holding the character just ahead of the current segment's
    // start: a current segment {5,9} looks up offset 4. At the text's start there is none, so an
    // empty range at 0.
    if (method == "GetTextBeforeOffset")
      range = range.start > 0 ? text.segment_at(range.start - 1, granularity) : TextDocument::Range{0, 0};
    // The segment after starts at the current one's end; at the text's end it is an empty range at
    // count.
    if (method == "GetTextAfterOffset")
      range = range.end < count ? text.segment_at(range.end, granularity) : TextDocument::Range{count, count};
    // Each boundary read reports its range's end to reached, so reading segment by segment up to
    // the last one counts as GetText reaching count does.
    if (doc) o.reached(t.id, *doc, range.end);
    return text_range(g, text, range);
  }
  if (method == "GetCharacterAtOffset") {
    gint32 offset = 0;
    g.g_variant_get(in, "(i)", &offset);
    // The text is valid UTF-8; past its end the character is 0.
    const std::string c = text.slice(offset, offset + 1);
    // The code point goes out as the signed int the reply carries.
    return g.g_variant_new("(i)", static_cast<gint32>(c.empty() ? 0 : g.g_utf8_get_char(c.c_str())));
  }
  // No attributes are kept: both calls answer an empty set over the whole text, 0 to count,
  // whatever offset is asked.
  if (method == "GetAttributes") return empty_attributes(g, 0, count);
  if (method == "GetAttributeRun") return empty_attributes(g, 0, count);
  if (method == "GetDefaultAttributes" || method == "GetDefaultAttributeSet")
    return g.g_variant_new("(@a{ss})", g.g_variant_new("a{ss}", nullptr));
  if (method == "GetCharacterExtents" || method == "GetRangeExtents") {
    guint32 coords = 0;
    gint32 start = 0, end = 0;
    // Only GetRangeExtents reads an end; for a single character end stays 0 and is not used.
    if (method == "GetCharacterExtents") {
      g.g_variant_get(in, "(iu)", &start, &coords);
    } else {
      g.g_variant_get(in, "(iiu)", &start, &end, &coords);
    }
    // The index works the box out from where the text was painted, in the coordinate type the
    // reader asked for; its four values go out in order as the reply's four ints.
    const auto box = method == "GetCharacterExtents" ? o.index.character_extents(t.id, start, coords)
                                                     : o.index.range_extents(t.id, start, end, coords);
    return g.g_variant_new("(iiii)", box[0], box[1], box[2], box[3]);
  }
  if (method == "GetOffsetAtPoint") {
    gint32 x = 0, y = 0;
    guint32 coords = 0;
    g.g_variant_get(in, "(iiu)", &x, &y, &coords);
    return g.g_variant_new("(i)", o.index.offset_at_point(t.id, x, y, coords));
  }
  // No selection is ever reported: zero selections, and GetSelection answers an empty 0..0 range
  // for any index.
  if (method == "GetNSelections") return g.g_variant_new("(i)", 0);
  if (method == "GetSelection") return g.g_variant_new("(ii)", 0, 0);
  // Any other method name gives null, as property does for unknown properties.
  return nullptr;
}

}  // namespace

// Pairs the introspection XML with the two handlers. Each method's in args must match the format
// method reads them with, for example (iu) for GetCharacterExtents and (iiu) for GetRangeExtents.
const Interface kText{"org.a11y.atspi.Text", R"xml(<interface name="org.a11y.atspi.Text">
  <property name="CharacterCount" type="i" access="read"/>
  <property name="CaretOffset" type="i" access="read"/>
  <method name="GetStringAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetTextBeforeOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAfterOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetCharacterAtOffset"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributes"><arg direction="in" type="i"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributeRun"><arg direction="in" type="i"/><arg direction="in" type="b"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetDefaultAttributeSet"><arg direction="out" type="a{ss}"/></method>
  <method name="GetCharacterExtents"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetRangeExtents"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetOffsetAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/></method>
  <method name="GetNSelections"><arg direction="out" type="i"/></method>
  <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
</interface>)xml",
                      &property, &method};

}  // namespace orvane::atspi
