#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where an XMP packet holds its rating and its label, found by reading it as
// namespace-aware XML, so that they can be changed in place and nothing else
// is touched.
// Positions are indices into the text that was read.
struct XMPPacket {
    static inline const QString basicNamespace = QStringLiteral("http://ns.adobe.com/xap/1.0/");

    // The characters [start, end) of the text.
    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    // A Rating or Label property of a top-level rdf:Description, under
    // whatever prefix names the XMP basic namespace there: an attribute or an element.
    struct Property {
        QString value; // as XML reads it: references resolved, not trimmed
        Span valueSpan; // between the attribute's quotes, or the element's content
        Span propertySpan; // the whole attribute or element and the white space before it
    };

    // Where a Rating or Label attribute goes when there is none: after the last
    // attribute of the first top-level rdf:Description's start tag.
    struct Insertion {
        qsizetype at = 0;
        QString prefix; // bound to the XMP basic namespace there, or free
        bool declaresPrefix = false; // the prefix must be declared along with the attribute
    };

    QList<Property> ratings; // in document order
    QList<Property> labels;
    // Colour labels other tools keep in their own namespaces, read only, as
    // written: darktable's colorlabels list (0 red ... 4 purple) and digiKam's
    // ColorLabel (1 red, 2 orange, 3 yellow, 4 green, 5 blue, 6 magenta, 7-9 grey, black, white).
    QStringList darktableLabels;
    QStringList digiKamLabels;
    std::optional<Insertion> insertion; // nothing without a top-level rdf:Description

    // Nothing when the text is not well-formed XML with namespaces, has a
    // document type (its entities and default attributes do not stand in the
    // text), or holds a rating or label element whose content cannot be replaced as text
    // (one with attributes, child elements, or written as an empty element).
    static std::optional<XMPPacket> read(const QString& text);
};
