#pragma once
// The ADO objects in one include: Connection, Command, Recordset (Field, Fields), Variant,
// Stream and Error.

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/Error.h"
#include "ado/Recordset.h"
#include "ado/Stream.h"
#include "ado/Variant.h"
