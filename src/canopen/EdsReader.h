#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

// A strict reader of electronic data sheets (CiA 306, EDS version 4.0), for checking what the program
// writes and what other tools hand it. It refuses a file that breaks a rule instead of guessing:
// lines that are neither a section, a key nor a comment; keys outside a section; sections or keys given
// twice; unknown sections or object keys; object lists whose SupportedObjects does not match their
// entries, that list an index in the wrong list or twice, or name an object without a section; object
// sections no list names; a VAR without data or access type; a RECORD or ARRAY whose SubNumber does not
// match its sub-entries; unknown data types, object types or access types; default values that are not
// numbers of their data type or do not fit it; compact sub-objects (not supported).
class EdsReader {
 public:
  // One variable: an object of type VAR or a sub-entry of a RECORD or ARRAY.
  struct Variable {
    QString name;
    uint8_t objectType = 0x7;
    uint16_t dataType = 0;
    QString accessType;  // lower case: ro, wo, rw, rwr, rww, const
    QString defaultValue;
    // The default value as a number, for the integer data types (nullopt when the value uses $NODEID or
    // is empty, or the type is no integer type); negative values of signed types in two's complement.
    std::optional<uint64_t> number;
    bool pdoMapping = false;
    // The value of a device configuration file (ParameterValue), checked like the default value.
    QString parameterValue;
    std::optional<uint64_t> parameterNumber;
  };
  struct Object {
    uint16_t index = 0;
    QString name;
    uint8_t objectType = 0;        // 0x7 VAR, 0x8 ARRAY, 0x9 RECORD, 0x2 DOMAIN
    Variable var;                  // for VAR and DOMAIN
    QMap<uint8_t, Variable> subs;  // for ARRAY and RECORD
  };
  struct Document {
    // Every section by its lower-case name, with its keys in lower case.
    QMap<QString, QMap<QString, QString>> sections;
    QList<uint16_t> mandatory, optional, manufacturer;
    QMap<uint16_t, Object> objects;
    QString value(const QString& pSection, const QString& pKey) const;
  };

  // The largest file read (bytes).
  static constexpr int kMaxSize = 8 * 1024 * 1024;

  // The document, or nullopt with the first rule broken ("line 12: ..." where a line is at fault).
  static std::optional<Document> Parse(const QByteArray& pText, QString* pError = nullptr);

  // Bits of an integer data type (8 for UNSIGNED8, 24 for INTEGER24, ...), 0 for the other types.
  static int IntegerBits(uint16_t pDataType, bool* pSigned = nullptr);
  // True for the data types of CiA 301 that a data sheet may use for an entry.
  static bool KnownDataType(uint16_t pDataType);
};
