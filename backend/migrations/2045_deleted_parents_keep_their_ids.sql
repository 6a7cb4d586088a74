-- Rows placed by an artist or a tour (by its id) outlive it: deleting an
-- artist deletes nothing else, and many tables of a tour keep their rows. A
-- client that made an artist or a tour again under a deleted one's id would
-- reach every row left behind. So the id of a deleted artist or tour is not
-- taken again from a client (a replayed create is refused as before, 0284);
-- the server and super administrators may still restore one.
CREATE FUNCTION tourvane.record_was_deleted(p_table text, p_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM tourvane_internal.deleted_records d WHERE d.table_name = p_table AND d.record_id = p_id)
$$;
REVOKE EXECUTE ON FUNCTION tourvane.record_was_deleted(text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION tourvane.record_was_deleted(text, text) TO authenticated, service_role;

CREATE FUNCTION tourvane_internal.refuse_deleted_parent_id() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user NOT IN ('authenticated', 'anon') OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF tourvane.record_was_deleted(TG_TABLE_NAME, NEW.id) THEN
    RAISE EXCEPTION 'record %/% was deleted', TG_TABLE_NAME, NEW.id
      USING ERRCODE = 'PT410', HINT = 'The id of a deleted record is not used again.';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER refuse_deleted_parent_id BEFORE INSERT ON public.artists
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.refuse_deleted_parent_id();
CREATE TRIGGER refuse_deleted_parent_id BEFORE INSERT ON public.tours
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.refuse_deleted_parent_id();
