// Days as the app stores them, relative to the machine's own today.

/** The local calendar day `daysFromToday` days from today, as "yyyy-MM-dd". */
export const localDay = (daysFromToday) => {
  const day = new Date();
  day.setDate(day.getDate() + daysFromToday);
  return `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`;
};
