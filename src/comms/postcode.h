// BUSCA_CEP's look-up, headless: the address of a postcode from the web service whose base
// address is the office's setting URL_CEP (KARDO.CFG), else from the data folder's postcode
// directory TABCEP, else nothing; and the fields each address form gets from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"
#include "store/session.h"

namespace kardo::comms {

// An address in the program's code page, trimmed; city, district and street in plain ASCII
// when they came from the web (the transliteration of the official document).
struct PostcodeAddress {
  std::string uf, city, street_type, street, district;
  bool whole_town = false;  // one postcode for the whole town: only state and city are known
};

// What the web service's answer says.
struct WebAnswer {
  enum Kind {
    FOUND,       // an address (whole_town for a single-CEP town)
    NOT_FOUND,   // result "0": `message` is the result text without its first 9 characters
    PROBLEM,     // no state or city: "Problemas na busca do CEP!"
    EMPTY,       // nothing usable (empty, not XML, too large): the service did not answer
    FAILED,      // no connection: `message` is the client's error text
  } kind = EMPTY;
  PostcodeAddress address;
  std::string message;  // code page 850
};

// The answer's XML parsed: the tags resultado, resultado_txt, uf, cidade, tipo_logradouro,
// logradouro and bairro taken as text (untrusted: each cut to 60 characters), decoded by the
// XML declaration's encoding, else the charset of `content_type`, else code page 1252; city,
// district and street through CONVCAR, the street cut before its first "- de".
WebAnswer parse_postcode_answer(std::string_view body, std::string_view content_type);

// GET base + "/web_cep.php?cep=" + cep + "&formato=xml" (connect and total time-outs; an
// answer over 64 KB is EMPTY).
WebAnswer fetch_postcode(const std::string& base_address, const std::string& cep, long connect_ms = 3000,
                         long total_ms = 8000);

// The directory's row for `cep` (eight digits, punctuation ignored); nullopt when missing.
std::optional<PostcodeAddress> find_in_table(store::Session& s, std::string_view cep);

struct PostcodeLookup {
  enum Source { OFF, INCOMPLETE, WEB, TABLE, NONE } source = OFF;
  std::optional<PostcodeAddress> address;
  std::vector<std::string> box;  // a message for a box (error when `error`)
  bool error = false;
  std::string line;  // for the message line
};

// What the look-up has told in this run (the program serves one terminal a process: the screens
// keep one for the process, a batch command one for its run).
struct PostcodeRun {
  bool told_connection_failure = false;
};

// The look-up in its order: nothing when switched off (LBUSCACEP, VER_ATUAL "N") or the CEP is
// blank; "CEP incompleto!" for other than eight digits; the web when URL_CEP is set (a failed
// connection said once a run on the message line, then the table); TABCEP; nothing. The source
// that answered is told on the message line.
PostcodeLookup lookup_postcode(store::Session& s, std::string_view cep, PostcodeRun& run);

// The fields form 1 (identification), 2 (asset row) or 3 (capital-gain property) gets, each
// padded to its width, in the order filled; form 1's CODMUNI by the municipality look-up
// (empty when the town is not found). A whole-town postcode gives state and city only.
std::vector<std::pair<std::string, std::string>> postcode_fields(store::Session& s, const PostcodeAddress& a, int form,
                                                                 std::string_view cep);

}  // namespace kardo::comms
