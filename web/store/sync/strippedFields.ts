// The words for a record the backend took without some of its fields (it has no column for them): the fields
// stay on this device and the record stays unsent until the backend knows them.

export function strippedFieldsMessage(table: string, fields: string[]): string {
  const names = fields.map((field) => '"' + field + '"').join(', ');
  return `The server has no ${fields.length === 1 ? 'column' : 'columns'} ${names} in ${table}; kept on this device only, not synced`;
}
