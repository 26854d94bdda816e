/*
 * Finds the address for a Brazilian postcode (CEP), first from a web service and then from the
 * TABCEP table, and maps it onto the fields of one of three address forms. `fetch_postcode` gets a
 * size-limited answer over HTTP and `parse_postcode_answer` turns its XML into a `WebAnswer`.
 * `lookup_postcode` tries the web when URL_CEP is set and falls back to `find_in_table` when the
 * web answer is a failure or empty. `PostcodeRun` is the only state kept between look-ups, so a
 * connection failure is reported once per run. `postcode_fields` then pads each value to its
 * form's field width.
 */
#include "comms/postcode.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>

#include "base/codepage.h"
#include "base/xtext.h"
#include "export/xml.h"
#include "store/abertura.h"
#include "store/kardo_cfg.h"
#include "store/municipality.h"

namespace kardo::comms {

using namespace base::literals;

namespace {

constexpr int kTable = 91;  // TABCEP
// The same 64 KiB cap applies to the download in `gather` and to the parse, so a larger body is
// never parsed.
constexpr size_t kAnswerLimit = 64 * 1024;
// The length at which `tag` cuts each value of the answer.
constexpr size_t kTagLimit = 60;

// Keeps only the digits, so "12.345-678" becomes "12345678". The eight-digit checks in this file
// count this result.
std::string digits_of(std::string_view cep) {
  std::string d;
  for (char ch : cep)
    if (std::isdigit(static_cast<unsigned char>(ch))) d += ch;
  return d;
}

using base::trimmed;

// The street up to its first "- de" ("Rua A - de 1 a 99" is "Rua A").
std::string street_only(std::string street) {
  if (size_t at = street.find("- de"); at != std::string::npos) street = street.substr(0, at);
  return std::string(base::RTRIM(street));
}

// The charset of a Content-Type ("text/xml; charset=UTF-8" → "UTF-8"); empty when none.
std::string charset_of(std::string_view content_type) {
  std::string lower(content_type);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lower.find("charset=");
  if (at == std::string::npos) return "";
  // The search runs on a lowercased copy, but the value keeps its original case. Quotes are
  // removed and the value ends at ";", a blank or a tab, so `charset="iso-8859-1"; x` gives
  // iso-8859-1.
  std::string v(content_type.substr(at + 8));
  v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
  if (size_t end = v.find_first_of("; \t"); end != std::string::npos) v.resize(end);
  return v;
}

// Depth-first and in document order, so `tag` later finds the first element of a name. Each
// element's content includes the text of all its descendants.
void collect(xmlNode* node, std::vector<std::pair<std::string, std::string>>& out) {
  for (xmlNode* n = node; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      xmlChar* text = xmlNodeGetContent(n);
      out.emplace_back(reinterpret_cast<const char*>(n->name), text ? reinterpret_cast<const char*>(text) : "");
      if (text) xmlFree(text);
      collect(n->children, out);
    }
  }
}

size_t gather(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  // Returning less than the bytes offered makes libcurl end the transfer with CURLE_WRITE_ERROR,
  // which `fetch_postcode` treats as EMPTY.
  if (body->size() + n > kAnswerLimit) return 0;  // too large: the transfer stops
  body->append(data, n);
  return n;
}

}  // namespace

WebAnswer parse_postcode_answer(std::string_view body, std::string_view content_type) {
  WebAnswer w;
  if (base::is_blank(body) || body.size() > kAnswerLimit) return w;
  // The declaration's encoding wins; without one, the header's charset, else code page 1252.
  const bool declared = body.substr(0, std::min<size_t>(body.size(), 200)).find("encoding=") != std::string_view::npos;
  std::string charset = declared ? "" : charset_of(content_type);
  if (!declared && charset.empty()) charset = "WINDOWS-1252";
  xmlDoc* doc = xmlReadMemory(body.data(), int(body.size()), nullptr, charset.empty() ? nullptr : charset.c_str(),
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOENT * 0);
  if (!doc) return w;
  std::vector<std::pair<std::string, std::string>> tags;
  collect(xmlDocGetRootElement(doc), tags);
  xmlFreeDoc(doc);
  auto tag = [&](std::string_view name) {
    for (const auto& [n, v] : tags)
      if (n == name) {
        // Each value is turned into code page 850 with control characters blanked. It is trimmed,
        // cut to kTagLimit and trimmed again, so a cut never leaves trailing blanks.
        std::string cp = base::utf8_to_cp850(v, ' ');
        for (char& c : cp)
          if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        return trimmed(base::SUBSTR(trimmed(cp), 0, kTagLimit));
      }
    return std::string();
  };
  const std::string result = tag("resultado"), text = tag("resultado_txt");
  // With neither result tag, the answer stays EMPTY, as if the service had not answered.
  if (result.empty() && text.empty()) return w;
  if (result == "0") {
    w.kind = WebAnswer::NOT_FOUND;
    // SUBSTR counts from 1, so starting at 10 drops the first nine characters.
    w.message = base::SUBSTR(text, 10);  // 1-based: without the first 9 characters
    return w;
  }
  PostcodeAddress& a = w.address;
  a.uf = base::UPPER(tag("uf"));
  a.city = trimmed(exporter::CONVCAR(tag("cidade")));
  a.street_type = tag("tipo_logradouro");
  a.street = street_only(trimmed(exporter::CONVCAR(tag("logradouro"))));
  a.district = trimmed(exporter::CONVCAR(tag("bairro")));
  // A postcode for a whole town says so in its result text, with or without the accent.
  std::string plain = exporter::CONVCAR(text);
  for (char& c : plain) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The result text is lowercased after CONVCAR, so the search for "unico" matches either case.
  a.whole_town = plain.find("unico") != std::string::npos;
  // An answer without a state or city is unusable even when the service reports success.
  if (a.uf.empty() || a.city.empty()) {
    w.kind = WebAnswer::PROBLEM;
    w.message = "Problemas na busca do CEP!";
    return w;
  }
  w.kind = WebAnswer::FOUND;
  return w;
}

WebAnswer fetch_postcode(const std::string& base_address, const std::string& cep, long connect_ms, long total_ms) {
  WebAnswer w;
  CURL* curl = curl_easy_init();
  if (!curl) {
    w.kind = WebAnswer::FAILED;
    w.message = "libcurl";
    return w;
  }
  std::string base = base_address;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string url = base + "/web_cep.php?cep=" + digits_of(cep) + "&formato=xml";
  std::string body;
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Only HTTP and HTTPS are allowed and redirects are not followed, so the request stays on the
  // configured base address.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total_ms);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, gather);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(curl);
  char* type = nullptr;
  std::string content_type;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) content_type = type;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // An answer cut off for size comes back EMPTY, not FAILED, so it does not count as a connection
  // failure.
  if (rc == CURLE_WRITE_ERROR) return w;  // too large
  if (rc != CURLE_OK) {
    w.kind = WebAnswer::FAILED;
    w.message = base::utf8_to_cp850(error[0] ? error : curl_easy_strerror(rc));
    return w;
  }
  // Any status other than 200 also gives EMPTY.
  if (status != 200) return w;
  return parse_postcode_answer(body, content_type);
}

std::optional<PostcodeAddress> find_in_table(store::Session& s, std::string_view cep) {
  const std::string key = digits_of(cep);
  if (key.size() != 8) return std::nullopt;
  // The session's current slot is saved and restored around ABERTURA, so looking up a CEP never
  // changes which table the caller has selected, whether or not the open succeeds.
  const int was = s.current;
  const bool opened = bool(store::ABERTURA(s, kTable));
  s.current = was;
  xbase::Table* t = opened ? s.table(kTable) : nullptr;
  if (!t || !t->set_order(1) || !t->seek(key) || !t->found()) return std::nullopt;
  auto text = [t](const char* field) {
    const int i = t->field_index(field);
    // A field missing from the table reads as empty instead of failing.
    return i < 0 ? std::string() : trimmed(t->text(i));
  };
  PostcodeAddress a;
  a.uf = text("UF");
  a.city = text("CIDADE");
  a.street_type = text("TIPOLOGR");
  a.street = street_only(text("LOGRADOURO"));
  a.district = text("BAIRRO");
  // A table row without a street is taken as a single-CEP town, and its street type and district
  // are then dropped.
  a.whole_town = a.street.empty();
  if (a.whole_town) a.street_type.clear(), a.district.clear();
  return a;
}

PostcodeLookup lookup_postcode(store::Session& s, std::string_view cep, PostcodeRun& run) {
  PostcodeLookup r;
  // A switched-off look-up or a blank CEP returns source OFF with no message.
  if (!s.LBUSCACEP || base::RTRIM(s.define.VER_ATUAL) == "N" || base::ALLTRIM(cep).empty()) return r;
  if (digits_of(cep).size() != 8) {
    r.source = PostcodeLookup::INCOMPLETE;
    r.box = {"CEP incompleto!"};
    r.error = true;
    return r;
  }
  if (auto base_address = store::office_setting(s, store::kUrlCep)) {
    WebAnswer w = fetch_postcode(*base_address, std::string(cep));
    switch (w.kind) {
      case WebAnswer::FOUND:
        r.source = PostcodeLookup::WEB;
        r.address = w.address;
        r.line = "Endereço do CEP pela internet"_cps;
        return r;
      case WebAnswer::NOT_FOUND:
        r.source = PostcodeLookup::WEB;
        r.box = {w.message};
        return r;
      case WebAnswer::PROBLEM:
        r.source = PostcodeLookup::WEB;
        r.box = {w.message};
        r.error = true;
        return r;
      case WebAnswer::FAILED:
        // A connection failure is reported only on the first failure of the run. Later ones fall
        // silently through to the table.
        if (!run.told_connection_failure) {
          run.told_connection_failure = true;
          r.line = "Erro " + w.message + " na conexão ao buscar o CEP"_cps;
        }
        break;
      case WebAnswer::EMPTY:
        r.line = "Ocorreu um erro inesperado ao buscar esse CEP...";
        break;
    }
  }
  if (auto a = find_in_table(s, cep)) {
    r.source = PostcodeLookup::TABLE;
    r.address = a;
    // A table row without a state or city is reported as an error box, even though the source is
    // TABLE.
    if (a->uf.empty() || a->city.empty()) {
      r.address.reset();
      r.box = {"Problemas na busca do CEP!"};
      r.error = true;
    } else if (r.line.empty()) {
      r.line = "Endereço do CEP pela tabela de CEP (TABCEP)"_cps;
    }
    return r;
  }
  r.source = PostcodeLookup::NONE;
  if (r.line.empty()) r.line = "CEP não encontrado: o endereço fica como digitado."_cps;
  return r;
}

std::vector<std::pair<std::string, std::string>> postcode_fields(store::Session& s, const PostcodeAddress& a, int form,
                                                                 std::string_view cep) {
  std::vector<std::pair<std::string, std::string>> f;
  auto put = [&](const char* field, std::string_view value, size_t width) { f.emplace_back(field, base::PADR(value, width)); };
  if (form == 1) {
    put("UF", a.uf, 2);
    put("MUNICIPIO", a.city, 30);
    if (!a.whole_town) {
      put("TIPOEND", a.street_type, 11);
      put("ENDERECO", a.street, 37);
      put("BAIRRO", a.district, 20);
    }
    std::string code;
    // CODMUNI stays empty, padded to 4 blanks, when the municipalities cannot be loaded or the
    // town and state are not found.
    if (auto towns = store::Municipalities::load(s))
      if (auto m = towns->find(a.city, a.uf)) code = m->code;
    put("CODMUNI", code, 4);
  } else if (form == 2) {
    put("UFIMO", a.uf, 2);
    put("MUNICIMO", a.city, 30);
    put("CEPIMO", digits_of(cep), 8);
    if (!a.whole_town) {
      // Form 2 has no separate street-type field, so type and street share ENDEIMO: "Rua" and "A"
      // give "Rua A", padded to 30.
      put("ENDEIMO", a.street_type.empty() ? a.street : a.street_type + " " + a.street, 30);
      put("BAIRIMO", a.district, 30);
    }
  } else {
    put("UFIMO", a.uf, 2);
    put("MUNICIMO", a.city, 30);
    if (!a.whole_town) {
      put("RUAIMO", a.street_type, 11);
      put("ENDEIMO", a.street, 30);
      put("BAIRIMO", a.district, 20);
    }
  }
  return f;
}

}  // namespace kardo::comms
