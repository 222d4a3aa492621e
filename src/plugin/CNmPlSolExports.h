/* The entry points of the CNmPlSol plug-in, for hosts written in C or C++.
 *
 * A host loads the library (dlopen), calls one load flavour, embeds the
 * window whose handle it returns, sizes it with the resize calls and calls
 * the unload once at the end. The getters work whether or not the module is
 * loaded. Every call comes on the host's user-interface thread.
 *
 * Texts:
 *   BSTR           length-prefixed UTF-16: a 32-bit count of bytes, the
 *                  text, a zero code unit; the pointer points at the text.
 *                  Allocate and free them with SysAllocString and
 *                  SysFreeString below. A null pointer is the empty text.
 *   const char16_t*  zero-terminated UTF-16; a null pointer is the empty text.
 *
 * Load arguments, in order: 1 ignored; 2 connection protocol; 3 connection
 * alias; 4 application-server computer; 5 user; 6 password; 7 company;
 * 8 query-parameter string; 9 "version;date" of the host. The result is the
 * 32-bit window handle of the module's form, 0 when the load failed (the
 * failure has been shown through the runtime's dialogs service).
 *
 * No call lets a failure escape: a failing call shows it through the
 * runtime's dialogs service and returns.
 */
#ifndef CNMPLSOL_EXPORTS_H
#define CNMPLSOL_EXPORTS_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#include <uchar.h>
#endif

/* The 32-bit Windows conventions of these entry points; the platform's C
 * convention is the only one here. */
#define CNMPLSOL_STDCALL
#define CNMPLSOL_REGISTER

#if defined(__GNUC__)
#define CNMPLSOL_API __attribute__((visibility("default")))
#else
#define CNMPLSOL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef VALTIQ_BSTR_DEFINED
#define VALTIQ_BSTR_DEFINED
typedef char16_t *BSTR;
#endif

/* BSTR allocation, exported by the runtime the plug-in links. */
BSTR SysAllocString(const char16_t *text);
BSTR SysAllocStringLen(const char16_t *text, uint32_t length);
uint32_t SysStringLen(BSTR text);
void SysFreeString(BSTR text);

CNMPLSOL_API uint32_t CNMPLSOL_REGISTER VOpLoadDll(uint32_t ignored, BSTR protocol, BSTR alias, BSTR server, BSTR user,
                                                   BSTR password, BSTR company, BSTR parameters, BSTR versionDate);
CNMPLSOL_API uint32_t CNMPLSOL_STDCALL VOpLoadDllW(uint32_t ignored, const char16_t *protocol, const char16_t *alias,
                                                   const char16_t *server, const char16_t *user, const char16_t *password,
                                                   const char16_t *company, const char16_t *parameters,
                                                   const char16_t *versionDate);
/* Closes and frees the form, then the export module, then the utility
 * module. A second call does nothing. */
CNMPLSOL_API void CNMPLSOL_REGISTER VOpUnLoadDll(void);

/* Sizes of the form; after the unload they do nothing. */
CNMPLSOL_API void CNMPLSOL_REGISTER CambiarAltura(int32_t height);
CNMPLSOL_API void CNMPLSOL_REGISTER CambiarTamano(int32_t width, int32_t height);
/* The same with decimal texts; a text that is not an integer is shown as a
 * conversion error and nothing is resized. */
CNMPLSOL_API void CNMPLSOL_STDCALL CambiarTamanoW(const char16_t *width, const char16_t *height);

/* Identity of the managed variant of the module's application server. Each
 * stores a new BSTR in *result, freeing the one it held first: *result must
 * be null or a BSTR. The caller frees the result with SysFreeString. */
CNMPLSOL_API void CNMPLSOL_REGISTER getServerGuidNet(BSTR *result);
CNMPLSOL_API void CNMPLSOL_REGISTER getServerNameNet(BSTR *result);
CNMPLSOL_API void CNMPLSOL_REGISTER getServerPublicT(BSTR *result);
/* The same texts as constants of the module: stored in *out (when out is
 * not null) and returned. The host must neither change nor free them. */
CNMPLSOL_API const char16_t *CNMPLSOL_STDCALL getServerGuidNetW(const char16_t **out);
CNMPLSOL_API const char16_t *CNMPLSOL_STDCALL getServerNameNetW(const char16_t **out);
CNMPLSOL_API const char16_t *CNMPLSOL_STDCALL getServerPublicTW(const char16_t **out);

/* Function types, for hosts that look the entry points up by name. */
typedef uint32_t (*VOpLoadDllFn)(uint32_t, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR);
typedef uint32_t (*VOpLoadDllWFn)(uint32_t, const char16_t *, const char16_t *, const char16_t *, const char16_t *,
                                  const char16_t *, const char16_t *, const char16_t *, const char16_t *);
typedef void (*VOpUnLoadDllFn)(void);
typedef void (*CambiarAlturaFn)(int32_t);
typedef void (*CambiarTamanoFn)(int32_t, int32_t);
typedef void (*CambiarTamanoWFn)(const char16_t *, const char16_t *);
typedef void (*GetServerTextFn)(BSTR *);
typedef const char16_t *(*GetServerTextWFn)(const char16_t **);
typedef BSTR (*SysAllocStringFn)(const char16_t *);
typedef uint32_t (*SysStringLenFn)(BSTR);
typedef void (*SysFreeStringFn)(BSTR);

#ifdef __cplusplus
}
#endif

#endif
