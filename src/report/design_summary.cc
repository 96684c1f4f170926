/*
 * Sends the summary one statement at a time through a SummaryChannel, which picks the printer or
 * console and keeps the caller's line count in step. The stored dimensions go out first, then
 * TaperEquiv supplies the equivalent lengths and standard diameter that are divided by the
 * wavelength. The first failing write or page break ends the summary and its status is returned.
 */
#include "report/design_summary.h"

#include <string_view>

#include "elements/taper_equiv.h"
#include "report/printer_pages.h"

namespace qyx {

namespace {

// One summary statement: written on the chosen channel and, on the printer,
// counted once whatever the number of lines it puts on the paper.
class SummaryChannel {
 public:
  SummaryChannel(Units& units, bool to_printer, int& line_count)
      : units_(units), to_printer_(to_printer), line_count_(line_count) {}

  IoStatus Write(FormatText format, std::initializer_list<WriteItem> items = {}) {
    // A failed write returns here, before the count moves, so the counter covers only records that
    // were accepted.
    QYX_RETURN_IF_ERROR(units_.Write(to_printer_ ? kPrinterUnit : kConsoleUnit, format, items));
    if (to_printer_) return CountLine(line_count_, units_);
    return {};
  }

 private:
  Units& units_;
  bool to_printer_;
  // A reference, so the page position carries on in the caller after the summary ends.
  int& line_count_;
};

// Both operands must be in the same length unit: a spacing of 100 over a wavelength of 800 gives
// 0.125, which F6.5 shows as .12500. That field has room for the point and five decimals only, so
// ratios must stay below 1.
float Quotient(float numerator, float denominator) {
  return static_cast<float>(static_cast<double>(numerator) / denominator);
}

}  // namespace

IoStatus PrintDesignSummary(Units& units, const YagiDesign& d, const BandValues& band,
                            float BoomFt, bool ToPrinter, int& LineCount) {
  SummaryChannel out(units, ToPrinter, LineCount);
  QYX_RETURN_IF_ERROR(out.Write(ToPrinter ? FormatText("(15X,'Yagi Design Summary'/)")
                                          : FormatText("(15X,'QYX Design Summary'/)")));
  QYX_RETURN_IF_ERROR(
      out.Write("(5X,A50)", {std::string_view(d.Label.data(), d.Label.size())}));
  QYX_RETURN_IF_ERROR(out.Write(
      "(5X,'Nr. Elem.= ',I2,3X,'Freq.= ',F7.3,' MHz   ',F6.1,       ' Ft. Boom')",
      {d.Numel, band.FreqMid, BoomFt}));
  QYX_RETURN_IF_ERROR(out.Write("(5X,'Ele. length is tapered segment on 1 side of boom.'/)"));
  for (int i = 1; i <= d.Numel; ++i) {
    // All seven segment slots are printed whatever MaxSeg(i) says, so slots past the last tube
    // show whatever the design stores there.
    QYX_RETURN_IF_ERROR(out.Write(
        "(5X,'Ele.(',I2,') Dia.',1X,F7.3,1X,F7.3,1X,F7.3,1X,F7.3,    1X,F7.3,1X,F7.3,1X,F7.3)",
        {i, d.SegDia(i, 1), d.SegDia(i, 2), d.SegDia(i, 3), d.SegDia(i, 4), d.SegDia(i, 5),
         d.SegDia(i, 6), d.SegDia(i, 7)}));
    QYX_RETURN_IF_ERROR(out.Write(
        "(5X,'Length      ',2X,F7.3,1X,F7.3,1X,F7.3,1X,             "
        "F7.3,1X,F7.3,1X,F7.3,1X,F7.3)",
        {d.SegLen(i, 1), d.SegLen(i, 2), d.SegLen(i, 3), d.SegLen(i, 4), d.SegLen(i, 5),
         d.SegLen(i, 6), d.SegLen(i, 7)}));
    // Spacing i lies between elements i and i + 1, so the last element has none: three elements
    // give two spacings.
    if (i < d.Numel) {
      QYX_RETURN_IF_ERROR(out.Write("(15X,'Element Spacing(',I2,') to (',I2,') = ',F8.3)",
                                    {i, i + 1, d.ElSpace(i)}));
    }
  }
  QYX_RETURN_IF_ERROR(out.Write("(1X,' ')"));
  QYX_RETURN_IF_ERROR(out.Write(
      ToPrinter ? FormatText("(15X,'Yagi Full-Size Parameters Normalized to Wavelength')")
                : FormatText("(15X,'QYX Full-Size Parameters Normalized to Wavelength')")));

  // The normalized block uses the equivalent lengths at the band centre.
  ElectricalModel centre;
  // Fills the local model, which must happen before EqLen and StdDia are read below; the design
  // itself supplies only the input.
  TaperEquiv(d.Numel, d.SegLen, d.SegDia, band.FreqMid, centre.EqLen, centre.StdDia, d.MaxSeg,
             d.ElSpace, centre.ElPos);
  for (int i = 1; i <= d.Numel; ++i) {
    QYX_RETURN_IF_ERROR(out.Write("(5X,'Element(',I2,') = ',F6.5)",
                                  {i, Quotient(centre.EqLen(i), band.WaveLen)}));
    if (i < d.Numel) {
      QYX_RETURN_IF_ERROR(out.Write("(8X,'Element Spacing(',I2,') to (',I2,') = ',F6.5)",
                                    {i, i + 1, Quotient(d.ElSpace(i), band.WaveLen)}));
    }
  }
  QYX_RETURN_IF_ERROR(out.Write("(5X,'Standard Diameter =  ',F8.6)",
                                {Quotient(centre.StdDia, band.WaveLen)}));
  return out.Write("(1X,' ')");
}

}  // namespace qyx
