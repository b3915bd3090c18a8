#pragma once
// A drawing canvas with the rules the report pictures and charts were
// designed for:
//   - TextOut places a text by the top-left corner of its cell;
//   - lines and rectangles leave out their end pixel (a rectangle from
//     (x1, y1) to (x2, y2) covers x1..x2-1 and y1..y2-1);
//   - a clip rectangle limits everything drawn until it is cleared;
//   - pictures are copied as they are, stretched into a rectangle, or with
//     white as the transparent colour;
//   - text can be turned by 90 degrees (reading upwards);
//   - pens can be dotted; a Bézier segment runs through four points.
// ImageCanvas draws into a QImage. RecordingCanvas draws the same and logs
// every call, so tests see what a picture shows.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QPainter;
class QPolygon;

namespace t6 {

enum class PenStyle { Solid, Dot, Clear };
enum class BrushStyle { Solid, Clear };

struct CanvasFont {
    QString family = QStringLiteral("Arial");
    int size = 8; // points (at 96 pixels per inch, as the pictures are drawn)
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;

    virtual void SetPen(const QColor& color, int width = 1, PenStyle style = PenStyle::Solid) = 0;
    virtual void SetBrush(const QColor& color, BrushStyle style = BrushStyle::Solid) = 0;
    virtual void SetFont(const CanvasFont& font) = 0;
    virtual const CanvasFont& Font() const = 0;

    virtual int TextWidth(const QString& text) const = 0;
    virtual int TextHeight(const QString& text) const = 0;
    // The text's cell with its top-left corner at (x, y); a solid brush fills
    // the cell first.
    virtual void TextOut(int x, int y, const QString& text) = 0;
    // The text turned by 90 degrees, reading upwards: (x, y) is the top-left
    // corner of the unturned cell, which then covers x..x+h and y-w..y.
    virtual void TextOutRotated90(int x, int y, const QString& text) = 0;

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void FillRect(const QRect& r) = 0;
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    // A cubic Bézier segment from p[0] to p[3] with control points p[1], p[2].
    virtual void PolyBezier(const std::array<QPoint, 4>& p) = 0;

    virtual void Draw(int x, int y, const QImage& picture) = 0;
    virtual void StretchDraw(const QRect& r, const QImage& picture) = 0;
    // As StretchDraw, leaving the canvas as it was where the picture is white.
    virtual void DrawTransparent(const QRect& r, const QImage& picture) = 0;

    virtual void SetClipRect(const QRect& r) = 0;
    virtual void ClearClip() = 0;
};

class ImageCanvas : public Canvas {
public:
    // A canvas over a white picture of the given size.
    ImageCanvas(int width, int height);
    // A canvas over a copy of picture.
    explicit ImageCanvas(const QImage& picture);
    ~ImageCanvas() override;

    const QImage& Image();

    int Width() const override;
    int Height() const override;
    void SetPen(const QColor& color, int width, PenStyle style) override;
    void SetBrush(const QColor& color, BrushStyle style) override;
    void SetFont(const CanvasFont& font) override;
    const CanvasFont& Font() const override { return font_; }
    int TextWidth(const QString& text) const override;
    int TextHeight(const QString& text) const override;
    void TextOut(int x, int y, const QString& text) override;
    void TextOutRotated90(int x, int y, const QString& text) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void FillRect(const QRect& r) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void PolyBezier(const std::array<QPoint, 4>& p) override;
    void Draw(int x, int y, const QImage& picture) override;
    void StretchDraw(const QRect& r, const QImage& picture) override;
    void DrawTransparent(const QRect& r, const QImage& picture) override;
    void SetClipRect(const QRect& r) override;
    void ClearClip() override;

private:
    void BeginPainting();
    void ApplyPen();
    void ApplyBrush();
    void ApplyFont();
    void UpdatePixelArea();
    void StepPixels(int x, int y, QPolygon* points);

    QImage image_;
    std::unique_ptr<QPainter> painter_;
    CanvasFont font_;
    QColor penColor_ = Qt::black;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
    QColor brushColor_ = Qt::white;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    QPoint pos_;
    QRect clip_;
    // Where one-pixel lines may set pixels themselves: the picture within
    // the painter's clip; pixelAreaKnown_ is false while the clip is no
    // proper rectangle (then the painter draws them).
    QRect pixelArea_;
    bool pixelAreaKnown_ = false;
};

// One logged call of a RecordingCanvas.
struct CanvasOp {
    enum Kind { Text, TextRotated, Line, Rect, Fill, Ellipse, Bezier, Picture, Stretch, Transparent, Clip, Unclip };
    Kind kind;
    QString text; // Text, TextRotated
    QRect rect; // Rect, Fill, Ellipse, Stretch, Transparent, Clip: the given corners;
                // Text: the cell; Picture: position and size
    QPoint from, to; // Line
    std::array<QPoint, 4> points {}; // Bezier
    QColor pen, brush;
    PenStyle penStyle = PenStyle::Solid;
    BrushStyle brushStyle = BrushStyle::Solid;
    CanvasFont font;
};

class RecordingCanvas : public Canvas {
public:
    RecordingCanvas(int width, int height);
    explicit RecordingCanvas(const QImage& picture);

    const std::vector<CanvasOp>& Ops() const { return ops_; }
    // The texts drawn, in order.
    std::vector<QString> Texts() const;
    const QImage& Image() { return inner_.Image(); }

    int Width() const override { return inner_.Width(); }
    int Height() const override { return inner_.Height(); }
    void SetPen(const QColor& color, int width, PenStyle style) override;
    void SetBrush(const QColor& color, BrushStyle style) override;
    void SetFont(const CanvasFont& font) override { inner_.SetFont(font); }
    const CanvasFont& Font() const override { return inner_.Font(); }
    int TextWidth(const QString& text) const override { return inner_.TextWidth(text); }
    int TextHeight(const QString& text) const override { return inner_.TextHeight(text); }
    void TextOut(int x, int y, const QString& text) override;
    void TextOutRotated90(int x, int y, const QString& text) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void FillRect(const QRect& r) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void PolyBezier(const std::array<QPoint, 4>& p) override;
    void Draw(int x, int y, const QImage& picture) override;
    void StretchDraw(const QRect& r, const QImage& picture) override;
    void DrawTransparent(const QRect& r, const QImage& picture) override;
    void SetClipRect(const QRect& r) override;
    void ClearClip() override;

private:
    CanvasOp Op(CanvasOp::Kind kind) const;

    ImageCanvas inner_;
    std::vector<CanvasOp> ops_;
    QColor pen_ = Qt::black, brush_ = Qt::white;
    PenStyle penStyle_ = PenStyle::Solid;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    QPoint pos_;
};

// Makes a canvas for a picture (a figure to draw on, or a blank of a size).
// The report pages draw through one; tests hand in recording canvases.
class CanvasFactory {
public:
    virtual ~CanvasFactory() = default;
    virtual std::unique_ptr<Canvas> Create(const QImage& picture) = 0;
    // The finished picture of a canvas made here.
    virtual QImage Finish(Canvas& canvas) = 0;
};

class ImageCanvasFactory : public CanvasFactory {
public:
    std::unique_ptr<Canvas> Create(const QImage& picture) override;
    QImage Finish(Canvas& canvas) override;
};

// Keeps every canvas it made, so that a test reads their logs afterwards.
class RecordingCanvasFactory : public CanvasFactory {
public:
    std::unique_ptr<Canvas> Create(const QImage& picture) override;
    QImage Finish(Canvas& canvas) override;
    // The logs of the canvases made so far, oldest first.
    std::vector<std::vector<CanvasOp>> logs;
};

// Fonts: "Arial" is Liberation Sans (metric-compatible), "Tahoma" a face of
// close metrics. Installed once per process; harmless to call again.
void InstallFontSubstitutes();

} // namespace t6
