#pragma once
// The part of the Firebird/InterBase client interface (the ISC C API) that the binding uses,
// declared from the published API: handle and status types, the extended SQL descriptor
// area, and the constants of the parameter buffers. The client library itself is loaded at
// run time, so nothing here links against it.
#include <cstdint>

#include "base/Platform.h"

namespace vindra::fb {

using ISC_STATUS = std::intptr_t;
using ISC_LONG = std::int32_t;
using ISC_SHORT = std::int16_t;
using ISC_USHORT = std::uint16_t;
using ISC_DATE = std::int32_t;
using ISC_TIME = std::uint32_t;

// Handles are 32-bit numbers in 64-bit clients and pointers in 32-bit ones.
#if defined(_WIN64) || defined(__LP64__) || defined(_LP64)
using FB_API_HANDLE = unsigned int;
#else
using FB_API_HANDLE = void*;
#endif

struct ISC_QUAD {
  std::int32_t high;
  std::uint32_t low;
};

struct ISC_TIMESTAMP {
  ISC_DATE date;
  ISC_TIME time;
};

struct XSQLVAR {
  ISC_SHORT sqltype;
  ISC_SHORT sqlscale;
  ISC_SHORT sqlsubtype;
  ISC_SHORT sqllen;
  char* sqldata;
  ISC_SHORT* sqlind;
  ISC_SHORT sqlname_length;
  char sqlname[32];
  ISC_SHORT relname_length;
  char relname[32];
  ISC_SHORT ownname_length;
  char ownname[32];
  ISC_SHORT aliasname_length;
  char aliasname[32];
};

struct XSQLDA {
  ISC_SHORT version;
  char sqldaid[8];
  ISC_LONG sqldabc;
  ISC_SHORT sqln;
  ISC_SHORT sqld;
  XSQLVAR sqlvar[1];
};

inline constexpr ISC_SHORT SQLDA_VERSION1 = 1;
inline constexpr int kStatusLength = 20;

// Column types; the lowest bit of sqltype marks a nullable column.
inline constexpr int kSqlVarying = 448;
inline constexpr int kSqlText = 452;
inline constexpr int kSqlDouble = 480;
inline constexpr int kSqlFloat = 482;
inline constexpr int kSqlLong = 496;
inline constexpr int kSqlShort = 500;
inline constexpr int kSqlTimestamp = 510;
inline constexpr int kSqlBlob = 520;
inline constexpr int kSqlDFloat = 530;
inline constexpr int kSqlArray = 540;
inline constexpr int kSqlQuad = 550;
inline constexpr int kSqlTypeTime = 560;
inline constexpr int kSqlTypeDate = 570;
inline constexpr int kSqlInt64 = 580;
inline constexpr int kSqlBoolean = 32764;
inline constexpr int kSqlNull = 32766;

inline constexpr unsigned short DSQL_close = 1;
inline constexpr unsigned short DSQL_drop = 2;
inline constexpr unsigned short SQL_DIALECT_V6 = 3;

// Database parameter buffer.
inline constexpr char isc_dpb_version1 = 1;
inline constexpr char isc_dpb_num_buffers = 5;
inline constexpr char isc_dpb_user_name = 28;
inline constexpr char isc_dpb_password = 29;
inline constexpr char isc_dpb_lc_ctype = 48;
inline constexpr char isc_dpb_connect_timeout = 57;
inline constexpr char isc_dpb_dummy_packet_interval = 58;
inline constexpr char isc_dpb_sql_role_name = 60;
inline constexpr char isc_dpb_sql_dialect = 63;
inline constexpr char isc_dpb_process_name = 74;
inline constexpr char isc_dpb_auth_plugin_list = 85;

// Transaction parameter buffer.
inline constexpr char isc_tpb_version3 = 3;
inline constexpr char isc_tpb_nowait = 7;
inline constexpr char isc_tpb_read = 8;
inline constexpr char isc_tpb_read_committed = 15;
inline constexpr char isc_tpb_rec_version = 17;

// Character sets that text columns report in the low byte of sqlsubtype.
inline constexpr int kCharsetOctets = 1;
inline constexpr int kCharsetUnicodeFss = 3;
inline constexpr int kCharsetUtf8 = 4;

inline constexpr ISC_STATUS isc_segment = 335544366L;
inline constexpr ISC_STATUS isc_segstr_eof = 335544367L;
inline constexpr unsigned short fb_cancel_raise = 3;

// Days from 17 November 1858 (the client's date origin) to 30 December 1899.
inline constexpr std::int64_t kClientDateShift = 15018;

using isc_attach_database_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, short, const char*, FB_API_HANDLE*, short,
                                                       const char*);
using isc_detach_database_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*);
// Variadic, so it has the C calling convention everywhere.
using isc_start_transaction_t = ISC_STATUS (*)(ISC_STATUS*, FB_API_HANDLE*, short, ...);
using isc_rollback_transaction_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*);
using isc_dsql_allocate_statement_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*, FB_API_HANDLE*);
using isc_dsql_prepare_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*, FB_API_HANDLE*, unsigned short,
                                                    const char*, unsigned short, XSQLDA*);
using isc_dsql_describe_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*, unsigned short, XSQLDA*);
using isc_dsql_execute_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*, FB_API_HANDLE*, unsigned short,
                                                    const XSQLDA*);
using isc_dsql_fetch_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*, unsigned short, const XSQLDA*);
using isc_dsql_free_statement_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*, unsigned short);
using isc_open_blob2_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*, FB_API_HANDLE*, FB_API_HANDLE*,
                                                  ISC_QUAD*, ISC_USHORT, const unsigned char*);
using isc_get_segment_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*, unsigned short*, unsigned short,
                                                   char*);
using isc_close_blob_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*);
using fb_interpret_t = ISC_LONG(VDR_STDCALL*)(char*, unsigned int, const ISC_STATUS**);
// Writes the SQLSTATE (five characters and a zero) of a status vector.
using fb_sqlstate_t = void(VDR_STDCALL*)(char*, const ISC_STATUS*);
using fb_cancel_operation_t = ISC_STATUS(VDR_STDCALL*)(ISC_STATUS*, FB_API_HANDLE*, ISC_USHORT);

}  // namespace vindra::fb
