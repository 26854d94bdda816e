// Where a print file goes (IMP_TXT): the printers CUPS knows, the pseudo-printers "NAO DOS"
// and "Sem Impressora", and a PDF file beside the print file.
//
// Printers are listed by `lpstat -e`, the default is PRINTER when set, else `lpstat -d`; a
// document is sent with `lp -d PRINTER -t TITLE -o media=A4 FILE.pdf`, or the text itself with
// `-o raw` for a raw queue (dot-matrix printers). `lp` and `lpstat` are found on PATH and run
// with an argument vector, never through a shell; their exit status and standard error are
// checked. Without CUPS (or without a queue) there are no installed printers, and the
// pseudo-printers and the PDF file are still offered.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "store/kardo_cfg.h"

namespace kardo::print {

inline constexpr const char* kNaoDos = "NAO DOS";
inline constexpr const char* kNoPrinter = "Sem Impressora";
std::string pdf_file_choice();  // "Arquivo PDF": the PDF beside the print file, nothing sent

// The environment as the printing reads it (PRINTER); tests pass their own.
using Getenv = store::EnvLookup;

struct Printers {
  std::vector<std::string> installed;  // CUPS queues, in lpstat's order
  std::string default_printer;         // IPADRAO; empty when none
};
Printers installed_printers(const Getenv& env);

// The chooser's rows: the installed printers, then "NAO DOS", "Sem Impressora" and the PDF
// file, always, so that a terminal without printers can still choose them.
std::vector<std::string> destinations(const Printers& printers);

// The output of a program run to its end.
struct ProgramRun {
  int exit_status = -1;  // -1: did not start or ended by a signal
  std::string out, err;
};
// Runs `argv` (argv[0] found on PATH) without a shell, waits for it and collects its output.
base::Result<ProgramRun> run_program(const std::vector<std::string>& argv);

// "ATENÇÃO !!! Não foi possível iniciar a impressão".
std::string print_failed_message();

// Sends a PDF to a CUPS printer, titled `title` (the taxpayer's CPF). Returns lp's request id
// ("LASER-12"). IO with print_failed_message() and lp's own text when lp fails; the files are
// left as they are.
base::Result<std::string> send_pdf(const std::string& printer, const std::string& pdf, const std::string& title);
// The print file's text unchanged to a raw queue (`lp -o raw`).
base::Result<std::string> send_raw(const std::string& printer, const std::string& text_file, const std::string& title);

// The office's text printers: the CUPS queues listed in the settings file's key
// IMPRESSORAS_TEXTO (names separated by commas) are dot-matrix printers that take the print
// file's text itself, pitch bytes and form feeds included, through a raw queue; every other
// queue is sent the PDF.
inline constexpr const char* kTextPrintersKey = "IMPRESSORAS_TEXTO";
bool is_text_printer(const std::string& queue, const std::optional<std::string>& text_printers);

}  // namespace kardo::print
