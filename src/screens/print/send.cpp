/*
 * Picks the terminal's printer and hands the terminal's print file to a destination. ESC_IMP
 * builds the chooser's rows from the installed printers. When asked to keep the pick, it writes it
 * into the session's ListaIMP record and stores it. IMP_TXT reads the print file and settles the
 * destination from the stored printer and the MOSIMP and MOSTEL settings. It then shows the text,
 * writes a PDF beside the print file, or calls to_printer, which sends the raw text or a PDF to a
 * queue. Failures are reported in a box.
 */
#include "screens/print/send.h"

#include <cstdlib>

#include "base/codepage.h"
#include "base/xtext.h"
#include "print/files.h"
#include "print/pdf.h"
#include "print/run.h"
#include "screens/entry/choose.h"
#include "screens/print/viewer.h"
#include "store/configura.h"
#include "store/kardo_cfg.h"

namespace kardo::print {

using namespace base::literals;

Getenv process_getenv() {
  // The environment is read each time the returned function is called, not when process_getenv
  // runs; an unset variable gives nullopt.
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
}

std::optional<std::string> ESC_IMP(ui::Ui& ui, store::Session& s, bool keep) {
  const Printers printers = installed_printers(process_getenv());
  const std::vector<std::string> rows = destinations(printers);
  const std::string stored(base::RTRIM(s.listaimp.NOMEIMP));
  int current = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == stored || (stored.empty() && rows[i] == kNaoDos)) current = int(i);
  const int chosen = entry::choose_item(ui, rows, current, "   Seleção da impressora"_cps, 15);
  // A negative result means no printer was picked, and the stored printer is left untouched.
  if (chosen < 0) return std::nullopt;
  const std::string& name = rows[size_t(chosen)];
  // With keep false the pick serves this print only: nothing in the session or the store changes.
  if (!keep) return name;
  s.listaimp.NOMEIMP = base::PADR(name, 60);
  s.listaimp.IPADRAO = base::PADR(printers.default_printer, 60);
  // A failed store is only reported; the session already holds the new name, and the name is still
  // returned.
  if (base::Status st = store::store_listaimp(s); !st)
    ui.AVISOSN({"A impressora escolhida não foi gravada:"_cps, st.message()}, base::BOX_ERROR);
  return name;
}

namespace {

// Destinations that are not print queues; IMP_TXT skips the chooser that comes before printing for
// these.
bool pseudo(const std::string& printer) {
  return printer == kNaoDos || printer == kNoPrinter || printer == pdf_file_choice();
}

void show_text(ui::Ui& ui, const std::string& text) { view_print_file(ui, text, " Texto a ser impresso "); }

// The PDF beside the print file; empty after a failure (shown).
std::string write_pdf_beside(ui::Ui& ui, const std::string& text, const std::string& print_file) {
  const std::string pdf = pdf_path_for(print_file);
  // write_pdf yields a page count, but only its failure matters here; the box names the PDF path.
  if (base::Result<int> pages = write_pdf(text, pdf); !pages) {
    ui.AVISOSN({"O arquivo PDF não foi gravado:"_cps, pdf, pages.status().message()}, base::BOX_ERROR);
    return "";
  }
  return pdf;
}

// The PDF file as the destination: written, told, and opened when a display exists.
void pdf_only(ui::Ui& ui, const std::string& text, const std::string& print_file) {
  const std::string pdf = write_pdf_beside(ui, text, print_file);
  if (pdf.empty()) return;
  ui.AVISOSN({"Arquivo PDF gravado:", pdf}, base::BOX_INFO);
  // xdg-open runs only when an X or Wayland display variable is set; without one the PDF is only
  // written and announced.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) run_program({"xdg-open", pdf});
}

// The PDF to a CUPS queue with lp, or the text itself to one of the office's text printers;
// lp's own words when it fails.
void to_printer(ui::Ui& ui, store::Session& s, const std::string& text, const std::string& print_file,
                const std::string& queue, const std::string& title) {
  if (queue.empty()) {
    ui.AVISOSN({print_failed_message(), "Não há impressora Instalada !!"_cps}, base::BOX_ERROR);
    return;
  }
  base::Result<std::string> id = std::string();
  // Queues listed in the office's text-printer setting get the print file's bytes as they are; any
  // other queue gets a PDF written beside the print file first.
  if (is_text_printer(queue, store::office_setting(s, kTextPrintersKey))) {
    id = send_raw(queue, print_file, title);
  } else {
    const std::string pdf = write_pdf_beside(ui, text, print_file);
    if (pdf.empty()) return;
    id = send_pdf(queue, pdf, title);
  }
  if (!id) {
    std::string why = id.status().message();
    const std::string head = print_failed_message();
    // When the message already begins with the failure heading, that heading is cut off so the box
    // does not show it twice: head followed by "  queue busy" is shown as head, then "queue busy".
    if (why.starts_with(head)) why = std::string(base::ALLTRIM(why.substr(head.size())));
    ui.AVISOSN({head, why}, base::BOX_ERROR);
    return;
  }
  ui.message_line("Enviado para "_cps + queue + ": " + *id);
}

}  // namespace

void IMP_TXT(ui::Ui& ui, store::Session& s, const std::string& title) {
  const std::string file = print_file_path(s);
  base::Result<std::string> read = read_file(file);
  // A read failure becomes empty text, so it gets the same message as an empty file.
  std::string text = read ? *read : "";
  drop_trailing_form_feed(text);
  if (text.empty()) {
    ui.AVISOSN({"Nada para imprimir!!"}, base::BOX_INFO);
    return;
  }
  const bool choose = base::ALLTRIM(s.config.mosimp) == "S";
  const bool show = base::ALLTRIM(s.config.mostel) == "S";
  std::string printer(base::RTRIM(s.listaimp.NOMEIMP));
  // An unset printer is handled as kNaoDos.
  if (printer.empty()) printer = kNaoDos;
  // The chooser comes first only for a real queue with MOSIMP set to S; a pseudo destination goes
  // straight to its branch below.
  if (!pseudo(printer) && choose) {
    auto picked = ESC_IMP(ui, s);
    if (!picked) return;
    printer = *picked;
  }
  // kNoPrinter only shows the text, whatever MOSTEL says.
  if (printer == kNoPrinter) return show_text(ui, text);
  if (printer == pdf_file_choice()) return pdf_only(ui, text, file);
  if (show) show_text(ui, text);
  std::string queue = printer;
  if (printer == kNaoDos) {
    // The text shown, then a printer chosen for this print only, then printed.
    queue.clear();
    if (choose) {
      auto picked = ESC_IMP(ui, s, false);
      if (!picked) return;
      if (*picked == kNoPrinter) {
        // The text is shown here unless MOSTEL already showed it above.
        if (!show) show_text(ui, text);
        return;
      }
      if (*picked == pdf_file_choice()) return pdf_only(ui, text, file);
      if (*picked != kNaoDos) queue = *picked;
    }
    // This default may itself be empty, which to_printer reports as no printer installed.
    if (queue.empty()) queue = installed_printers(process_getenv()).default_printer;
  }
  to_printer(ui, s, text, file, queue, title);
}

}  // namespace kardo::print
