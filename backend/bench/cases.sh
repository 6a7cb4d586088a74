# The reads and writes the bench measures, shared by scripts/bench.sh and
# bench/plans.sh. Sourced; needs ROOT, PREFIX (the seed's prefix) and a
# function psql_owner (psql as the database owner, extra arguments passed on).
#
# Each read is the request the front end sends and the statement the server
# makes of it, written with placeholders that each caller fills its own way:
#   {tour}   one tour id         {date}  one show-date id
#   {tours}  the tour-id array   {limit} the page size (1000)
# The statements follow the server's query builder: the columns of select=*
# in the client's form, filters as parameters, the body aggregated to JSON.

READS=(dates schedule budget tours sync)
declare -A READ_LABEL=(
    [dates]="a tour's dates" [schedule]="a day's schedule" [budget]="a tour's budget lines"
    [tours]="the tours list" [sync]="full-sync page (1,000)" [byid]="single row by id"
)
declare -A READ_TABLE=(
    [dates]=tour_dates [schedule]=tourvane_schedule_items [budget]=budget_items [tours]=tours
    [sync]=tourvane_schedule_items [byid]=tour_dates
)
# Query string after select=*.
declare -A READ_QUERY=(
    [dates]="tour_id=eq.{tour}&order=date.asc" [schedule]="tour_date_id=eq.{date}" [budget]="tour_id=eq.{tour}"
    [tours]="order=id.asc&limit={limit}" [sync]="tour_id=in.({tours})&order=id.asc&limit={limit}"
    [byid]="id=eq.{date}"
)
# WHERE, ORDER BY and LIMIT of the server's statement.
declare -A READ_TAIL=(
    [dates]=' WHERE _t."tour_id" = {tour} ORDER BY _t."date" ASC'
    [schedule]=' WHERE _t."tour_date_id" = {date}'
    [budget]=' WHERE _t."tour_id" = {tour}'
    [tours]=' ORDER BY _t."id" ASC LIMIT {limit}'
    [sync]=' WHERE _t."tour_id" = ANY({tours}) ORDER BY _t."id" ASC LIMIT {limit}'
    [byid]=' WHERE _t."id" = {date}'
)
PAGE_ROWS=1000

# The bench identities: the user of 20 tours and the super administrator.
# Their e-mails follow seed.sql (users 2 and 1).
declare -A BENCH_EMAIL=(
    [user]="$PREFIX-user-0000002@bench.tourvane.test" [admin]="$PREFIX-user-0000001@bench.tourvane.test"
)
BENCH_PASSWORD=tourvane-bench-password

# The LIKE pattern of the seed's ids of a kind (seed.sql: <tag>-<kind>-0000-8000-<number>).
seed_tag() { printf '%s' "$PREFIX" | md5sum | cut -c1-8; }
seed_id_pattern() { echo "$(seed_tag)-$(printf '%s' "$1" | md5sum | cut -c1-4)-0000-8000-%"; }

# The 20 tours an identity works on: the user's own; for the super
# administrator 20 tours of other people's (none of the user's).
bench_tours() {
    if [[ "$1" == user ]]; then
        psql_owner -tA -c "SELECT tm.tour_id FROM public.tour_members tm JOIN public.profiles p ON p.id = tm.user_id
                           WHERE p.email = '${BENCH_EMAIL[user]}' ORDER BY tm.tour_id"
    else
        psql_owner -tA -c "SELECT id FROM public.tours WHERE id LIKE '$(seed_id_pattern tour)'
                           AND id NOT IN (SELECT tm.tour_id FROM public.tour_members tm JOIN public.profiles p ON p.id = tm.user_id
                                          WHERE p.email = '${BENCH_EMAIL[user]}')
                           ORDER BY md5(id) LIMIT 20"
    fi
}
# The show dates of some tours (one id a line on stdin).
bench_dates() {
    local tours; tours="$(paste -sd, | sed "s/[^,]*/'&'/g")"
    psql_owner -tA -c "SELECT id FROM public.tour_dates WHERE tour_id IN ($tours) ORDER BY id"
}

# The select=* list of a table as the server renders it. pgbench reads ":x"
# as a variable, so the colons of the time format are written as escapes.
select_list() {
    psql_owner -tA -c "SELECT string_agg(CASE WHEN atttypid = 'timestamptz'::regtype
        THEN format('to_char(_t.%I AT TIME ZONE ''UTC'', E''YYYY-MM-DD\"T\"HH24\\x3AMI\\x3ASS.MS\"Z\"'') AS %I', attname, attname)
        ELSE format('_t.%I AS %I', attname, attname) END, ', ' ORDER BY attnum)
      FROM pg_attribute WHERE attrelid = 'public.$1'::regclass AND attnum > 0 AND NOT attisdropped"
}

# The statement of a read, placeholders unfilled.
read_statement() {
    local name="$1"
    echo "SELECT coalesce(json_agg(_r), '[]')::text, count(*) FROM (SELECT $(select_list "${READ_TABLE[$name]}") FROM \"public\".\"${READ_TABLE[$name]}\" AS _t${READ_TAIL[$name]}) _r"
}

# The request lines of a read for the load generator: one a tour or show date.
read_requests() {
    local name="$1" tours="$2" dates="$3" target
    target="GET /rest/v1/${READ_TABLE[$name]}?select=*&${READ_QUERY[$name]}"
    target="${target//\{limit\}/$PAGE_ROWS}"
    target="${target//\{tours\}/$(paste -sd, <<<"$tours")}"
    if [[ "$target" == *"{tour}"* ]]; then
        while read -r t; do echo "${target//\{tour\}/$t}"; done <<<"$tours"
    elif [[ "$target" == *"{date}"* ]]; then
        while read -r d; do echo "${target//\{date\}/$d}"; done <<<"$dates"
    else
        echo "$target"
    fi
}

# Single-row writes as the user: a schedule item added to a show date, and an
# expense saved again (its exchange rate set to the value it holds, so the
# data stay as seeded). Request bodies and the server's statements.
# Record ids are UUIDs, so the inserted items are told apart from the seed's by
# their title (and their seeded tour): remove_bench_writes deletes them.
BENCH_WRITE_TITLE="bench write"
WRITES=(insert update)
declare -A WRITE_LABEL=([insert]="insert a schedule item" [update]="update an expense")
declare -A WRITE_TABLE=([insert]=tourvane_schedule_items [update]=expenses)
declare -A WRITE_REQUEST=(
    [insert]='POST /rest/v1/tourvane_schedule_items {"id":"{unique}","tour_date_id":"{date}","tour_id":"{tour}","visibility_mode":"everyone","title":"'"$BENCH_WRITE_TITLE"'"}'
    [update]='PATCH /rest/v1/expenses?id=eq.{expense} {"exchange_rate_to_gbp":1}'
)

# The row of column defaults the server reads an insert's records against.
defaults_row() {
    psql_owner -tA -c "SELECT 'ROW(' || string_agg(CASE WHEN d.adbin IS NULL THEN 'NULL::' || format_type(a.atttypid, a.atttypmod)
        ELSE '(' || pg_get_expr(d.adbin, d.adrelid) || ')::' || format_type(a.atttypid, a.atttypmod) END, ', ' ORDER BY a.attnum)
        || ')::\"public\".\"$1\"'
      FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
      WHERE a.attrelid = 'public.$1'::regclass AND a.attnum > 0 AND NOT a.attisdropped"
}

# The statement of a write; {json} is the request body as a JSON array or object.
write_statement() {
    case "$1" in
        insert) echo "INSERT INTO \"public\".\"tourvane_schedule_items\" AS _t (\"id\", \"tour_date_id\", \"tour_id\", \"visibility_mode\", \"title\") SELECT \"id\", \"tour_date_id\", \"tour_id\", \"visibility_mode\", \"title\" FROM json_populate_recordset($(defaults_row tourvane_schedule_items), {json}::json) AS _p" ;;
        update) echo "UPDATE \"public\".\"expenses\" AS _t SET \"exchange_rate_to_gbp\" = _p.\"exchange_rate_to_gbp\" FROM json_populate_record(NULL::\"public\".\"expenses\", {json}::json) AS _p WHERE _t.\"id\" = {expense}" ;;
    esac
}

# The user's expenses (one id a line), for the update.
bench_expenses() {
    local tours; tours="$(paste -sd, | sed "s/[^,]*/'&'/g")"
    psql_owner -tA -c "SELECT id FROM public.expenses WHERE tour_id IN ($tours) ORDER BY id"
}

# The request lines of a write: one a show date (insert) or expense (update).
write_requests() {
    local name="$1" dates="$2" expenses="$3" line="${WRITE_REQUEST[$1]}"
    if [[ "$name" == insert ]]; then
        psql_owner -tA -F ' ' -c "SELECT id, tour_id FROM public.tour_dates WHERE id IN ($(paste -sd, <<<"$dates" | sed "s/[^,]*/'&'/g"))" |
            while read -r d t; do local l="${line//\{date\}/$d}"; echo "${l//\{tour\}/$t}"; done
    else
        while read -r e; do echo "${line//\{expense\}/$e}"; done <<<"$expenses"
    fi
}

# Deletes the schedule items the insert added: those of the seeded tours that
# carry the bench's title.
remove_bench_writes() {
    psql_owner -v tag="$(seed_tag)" -v title="$BENCH_WRITE_TITLE" <<'SQL'
SET session_replication_role = replica;
DELETE FROM public.tourvane_schedule_items
WHERE tour_id >= :'tag' || '-' AND tour_id < :'tag' || '.' AND title = :'title';
SQL
}
